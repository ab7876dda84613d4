// The simulated machine's text functions where they decide what a caller's secret becomes.
#include <string>

#include "platform/win32.h"
#include "sim_test.h"
#include "text_cases.h"

namespace orv::test {
namespace {

#if !defined(_WIN32)
using namespace orv::win32;  // the simulated machine's; on Windows, the system's
#endif

TEST(Text, StrictConversionRefusesWhatWindowsRefuses) {
    for (const StrictConversionCase& c : kStrictConversions) {
        SCOPED_TRACE(std::to_string(c.codePage) + ": " + c.bytes);
        WCHAR out[32] = {};
        SetLastError(0);
        int n = MultiByteToWideChar(c.codePage, MB_ERR_INVALID_CHARS, c.bytes, -1, out, 32);
        int size = MultiByteToWideChar(c.codePage, MB_ERR_INVALID_CHARS, c.bytes, -1, nullptr, 0);
        if (!c.units) {
            EXPECT_EQ(n, 0);
            EXPECT_EQ(size, 0);
            EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
            continue;
        }
        std::u16string expected(c.units);
        EXPECT_EQ(n, static_cast<int>(expected.size()) + 1);
        EXPECT_EQ(size, n);
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(out)), expected);
    }
}

}  // namespace
}  // namespace orv::test
