#pragma once
// Stand-ins for the Windows messages and values that a child window's
// handlers take: the system command message with its SC_* commands, and the
// action a close handler chooses. They keep the Windows names, outside any
// namespace, so that handlers read as their design names them.
#include <cstdint>

// The system command message: the command in CmdType (its lowest four bits
// carry how the request was made), and the result the handler leaves.
struct TWMSysCommand {
    uint32_t CmdType = 0;
    intptr_t Result = 0;
};

constexpr uint32_t SC_MINIMIZE = 0xF020;
constexpr uint32_t SC_MAXIMIZE = 0xF030;
constexpr uint32_t SC_CLOSE = 0xF060;
constexpr uint32_t SC_RESTORE = 0xF120;
constexpr uint32_t SC_MOVE = 0xF010;
constexpr uint32_t HTCAPTION_DOUBLE_CLICK = 0x0002;   // low bits of a caption double click

// What a close handler leaves for the window: stay, hide, be freed, or
// minimise.
enum class TCloseAction { caNone, caHide, caFree, caMinimize };
