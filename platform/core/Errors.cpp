/*
 * Builds each Exception with its message plus a UTF-8 copy that what() returns, and turns a
 * captured exception back into the text a user sees.
 */
#include "Errors.h"

namespace plat {

Exception::Exception(QString message)
    : m_message(std::move(message)), m_utf8(m_message.toUtf8().toStdString())
{
}

QString MessageOf(const std::exception_ptr &e)
{
    try {
        std::rethrow_exception(e);
    } catch (const Exception &x) {
        return x.message();
    } catch (const std::exception &x) {
        return QString::fromUtf8(x.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

} // namespace plat
