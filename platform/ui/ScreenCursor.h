#pragma once
// The application-wide mouse cursor as one value (Screen.Cursor): setting a
// cursor replaces the previous one; setting Default removes the override.
namespace plat {

enum class Cursor { Default, HourGlass, SqlWait };

class Screen {
public:
    static Cursor cursor();
    static void setCursor(Cursor c);
};

} // namespace plat
