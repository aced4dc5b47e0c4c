// The Ov3d_ functions that hand out the last model read's reason and notes, and the reason of the
// last failed call.
#include "engine/ov3dx.h"

#include "engine/Engine.h"
#include "engine/EntryGuard.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace
{

// Copies text into buf (cut to fit, always zero-terminated); returns the whole text's length.
int copyOut(const std::string& text, char* buf, int bufSize)
{
    if (buf && bufSize > 0)
    {
        std::size_t n = std::min(text.size(), static_cast<std::size_t>(bufSize - 1));
        while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n; // never split a UTF-8 character
        std::memcpy(buf, text.data(), n);
        buf[n] = '\0';
    }
    return static_cast<int>(std::min<std::size_t>(text.size(), 1u << 30));
}

} // namespace

extern "C" int Ov3d_Get_Last_Error(char* buf, int bufSize)
{
    return mx::engine::uiEntry(
        __func__, 0, [&] { return copyOut(mx::engine::instance().readReport().error, buf, bufSize); });
}

extern "C" int Ov3d_Get_Warnings(char* buf, int bufSize)
{
    return mx::engine::uiEntry(
        __func__, 0,
        [&] { return copyOut(mx::engine::instance().readReport().warningLines(), buf, bufSize); });
}

extern "C" int Ov3d_Take_Failure(char* buf, int bufSize)
{
    return mx::engine::uiEntry(__func__, 0,
                               [&]
                               {
                                   mx::engine::Engine& engine = mx::engine::instance();
                                   if (!buf)
                                   {
                                       // Asked for the length only: the failure stays to be taken.
                                       const std::string failure = engine.takeError();
                                       engine.fail(failure);
                                       return copyOut(failure, nullptr, 0);
                                   }
                                   return copyOut(engine.takeError(), buf, bufSize);
                               });
}
