#pragma once
// A failure the stand-in server reports; its message is what the caller shows.
#include "platform/core/Errors.h"

namespace bizapp {

class ServerError : public plat::Exception {
public:
    using plat::Exception::Exception;
};

} // namespace bizapp
