// Text and identifier functions of the simulated machine: code pages 65001, 1252 and 437, the
// file-API code page switch, and the GUID text functions.
#include <cstring>
#include <string>

#include "sim/core/machine.h"

namespace orv::win32 {

namespace {

using orv::sim::Call;
using orv::sim::Machine;

// Bytes 0x80..0xFF of code page 1252; the five bytes it leaves undefined map to the same code
// point, as on Windows.
constexpr char16_t kCp1252[128] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF,
    0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7,
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,
    0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7,
    0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF,
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF,
    0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7,
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,
};

// Bytes 0x80..0xFF of code page 437.
constexpr char16_t kCp437[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// A null result doubles as "not a supported single-byte page", and Resolve relies on that. The
// tables cover only the upper half, so a caller handles bytes and code units below 0x80 itself and
// indexes with the byte minus 0x80.
const char16_t* SingleByteTable(UINT cp) {
    if (cp == 1252) return kCp1252;
    if (cp == 437) return kCp437;
    return nullptr;
}

// The code page a call names, with CP_ACP and CP_OEMCP resolved; 0 when it is not supported.
UINT Resolve(Machine& m, UINT cp) {
    // The scenario's page number passes the same check as one given by the caller. A scenario that
    // names 932, for example, makes CP_ACP resolve to 0, and the conversion then fails with
    // ERROR_INVALID_PARAMETER.
    if (cp == CP_ACP) cp = m.scenario.text.ansiCodePage;
    else if (cp == CP_OEMCP) cp = m.scenario.text.oemCodePage;
    return (cp == CP_UTF8 || SingleByteTable(cp)) ? cp : 0;
}

}  // namespace

// The whole input is converted into a local string before the output buffer is looked at. The size
// query, the full copy and the cut copy therefore all work from the same result and cannot
// disagree about its length.
int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWCH lpWideCharStr, int cchWideChar,
                        LPSTR lpMultiByteStr, int cbMultiByte, LPCCH lpDefaultChar,
                        LPBOOL lpUsedDefaultChar) {
    Call call("WideCharToMultiByte");
    call.Num("CodePage", CodePage).Num("dwFlags", dwFlags).Num("cchWideChar", cchWideChar)
        .Num("cbMultiByte", cbMultiByte);
    // The fault's code reaches the caller only through the last error; the return value is 0, as
    // for the function's other failures.
    if (auto f = call.Fault()) {
        SetLastError(static_cast<DWORD>(*f));
        return call.Return(0);
    }
    UINT cp = Resolve(call.machine(), CodePage);
    // -1 is the one negative length with a meaning. UTF-8 can encode all of Unicode, so it refuses
    // the two default-character parameters, as Windows does.
    if (!cp || !lpWideCharStr || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0 ||
        (cp == CP_UTF8 && (lpDefaultChar || lpUsedDefaultChar))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return call.Return(0);
    }
    // With -1 the terminator is part of the input and so of the result: u"ab" converts to 3 bytes.
    // With an explicit count exactly that many units are converted, and no terminator is added to
    // the output.
    size_t n = cchWideChar == -1 ? std::char_traits<char16_t>::length(lpWideCharStr) + 1
                                 : static_cast<size_t>(cchWideChar);
    std::u16string_view in(lpWideCharStr, n);
    std::string out;
    bool usedDefault = false;
    if (cp == CP_UTF8) {
        out = orv::sim::Utf16ToUtf8(in);
    } else {
        const char16_t* table = SingleByteTable(cp);
        char fallback = lpDefaultChar ? *lpDefaultChar : '?';
        for (char16_t c : in) {
            if (c < 0x80) {
                out += static_cast<char>(c);
                continue;
            }
            // The index found is the byte's offset from 0x80. For U+00E9 on page 437 the search
            // stops at index 2, which gives byte 0x82. A surrogate pair is looked up as two units,
            // neither of which is in a table, so it yields the fallback twice.
            int b = 0;
            while (b < 128 && table[b] != c) ++b;
            if (b < 128) {
                out += static_cast<char>(0x80 + b);
            } else {
                out += fallback;
                usedDefault = true;
            }
        }
    }
    // Written before the size and buffer checks, so a size query or a call with too short a buffer
    // also learns whether a character was replaced.
    if (lpUsedDefaultChar) *lpUsedDefaultChar = usedDefault ? TRUE : FALSE;
    // A size query: the buffer pointer is not looked at, and the last error stays as it was.
    if (cbMultiByte == 0) return call.Return(static_cast<int>(out.size()));
    if (!lpMultiByteStr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return call.Return(0);
    }
    // Too short a buffer still receives the bytes that fit, although the call fails. The cut is
    // made by bytes, so it can fall inside a UTF-8 sequence, and no terminator is written.
    if (out.size() > static_cast<size_t>(cbMultiByte)) {
        std::memcpy(lpMultiByteStr, out.data(), static_cast<size_t>(cbMultiByte));
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return call.Return(0);
    }
    std::memcpy(lpMultiByteStr, out.data(), out.size());
    return call.Return(static_cast<int>(out.size()));
}

// The mirror of WideCharToMultiByte, with the same order of checks. The input length counts bytes
// and the output length counts UTF-16 units, hence the factor sizeof(char16_t) in the copies
// below.
int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCCH lpMultiByteStr, int cbMultiByte,
                        LPWSTR lpWideCharStr, int cchWideChar) {
    Call call("MultiByteToWideChar");
    call.Num("CodePage", CodePage).Num("dwFlags", dwFlags).Num("cbMultiByte", cbMultiByte)
        .Num("cchWideChar", cchWideChar);
    if (auto f = call.Fault()) {
        SetLastError(static_cast<DWORD>(*f));
        return call.Return(0);
    }
    UINT cp = Resolve(call.machine(), CodePage);
    if (!cp || !lpMultiByteStr || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return call.Return(0);
    }
    // UTF-8 takes no flag but MB_ERR_INVALID_CHARS, so MB_PRECOMPOSED fails as on Windows.
    if (cp == CP_UTF8 && (dwFlags & ~MB_ERR_INVALID_CHARS)) {
        SetLastError(ERROR_INVALID_FLAGS);
        return call.Return(0);
    }
    // As in the other direction, -1 includes the terminator in both the input and the returned
    // count.
    size_t n = cbMultiByte == -1 ? std::strlen(lpMultiByteStr) + 1 : static_cast<size_t>(cbMultiByte);
    std::string_view in(lpMultiByteStr, n);
    std::u16string out;
    if (cp == CP_UTF8) {
        out = orv::sim::Utf8ToUtf16(in);
        // Strictness is tested by a round trip: the text counts as valid when encoding the decoded
        // units gives back the same bytes. This depends on the two helpers not restoring a
        // malformed byte, so a change to either affects this flag.
        if ((dwFlags & MB_ERR_INVALID_CHARS) && orv::sim::Utf16ToUtf8(out) != in) {
            SetLastError(ERROR_NO_UNICODE_TRANSLATION);
            return call.Return(0);
        }
    } else {
        const char16_t* table = SingleByteTable(cp);
        // The loop variable must be unsigned: as a signed char, byte 0x82 would be negative and
        // pass for ASCII. On page 437 it selects index 2, U+00E9. The tables have an entry for
        // each upper byte, so this branch cannot fail.
        for (unsigned char c : in) out += c < 0x80 ? static_cast<char16_t>(c) : table[c - 0x80];
    }
    if (cchWideChar == 0) return call.Return(static_cast<int>(out.size()));
    if (!lpWideCharStr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return call.Return(0);
    }
    // The units that fit are delivered before the failure is reported; the cut can separate the
    // halves of a surrogate pair.
    if (out.size() > static_cast<size_t>(cchWideChar)) {
        std::memcpy(lpWideCharStr, out.data(), static_cast<size_t>(cchWideChar) * sizeof(char16_t));
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return call.Return(0);
    }
    std::memcpy(lpWideCharStr, out.data(), out.size() * sizeof(char16_t));
    return call.Return(static_cast<int>(out.size()));
}

UINT GetACP() {
    Call call("GetACP");
    // The scenario's number as it stands, without the check Resolve makes.
    return call.Return(call.machine().scenario.text.ansiCodePage);
}

UINT GetOEMCP() {
    Call call("GetOEMCP");
    return call.Return(call.machine().scenario.text.oemCodePage);
}

BOOL AreFileApisANSI() {
    Call call("AreFileApisANSI");
    return call.Return(call.machine().scenario.text.fileApisAnsi ? TRUE : FALSE);
}

void SetFileApisToOEM() {
    Call call("SetFileApisToOEM");
    // The switch is stored in the machine's scenario, so it outlasts this call and AreFileApisANSI
    // reports it afterwards. The conversions above do not consult it: CP_ACP keeps meaning the
    // scenario's ANSI page.
    call.machine().scenario.text.fileApisAnsi = false;
}

void SetFileApisToANSI() {
    Call call("SetFileApisToANSI");
    call.machine().scenario.text.fileApisAnsi = true;
}

int StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax) {
    Call call("StringFromGUID2");
    call.Num("cchMax", cchMax);
    // A GUID's text is 32 digits, 4 hyphens and 2 braces, 38 units, and the terminator makes 39. A
    // smaller buffer is left untouched and gives 0; a fault gives 0 too, without setting the last
    // error.
    if (call.Fault() || !lpsz || cchMax < 39) return call.Return(0);
    std::string text = orv::sim::GuidToText(rguid);
    for (size_t i = 0; i < text.size(); ++i) lpsz[i] = static_cast<char16_t>(text[i]);
    lpsz[text.size()] = 0;
    return call.Return(39);
}

HRESULT IIDFromString(LPCOLESTR lpsz, LPIID lpiid) {
    Call call("IIDFromString");
    // The fault's code is itself the result here, since this function reports through its HRESULT
    // and not through the last error.
    if (auto f = call.Fault()) return call.Return(static_cast<HRESULT>(*f));
    if (!lpiid) return call.Return(E_INVALIDARG);
    if (!lpsz) {  // as on Windows: a null text is GUID_NULL
        *lpiid = GUID{};
        return call.Return(S_OK);
    }
    // Copying stops at 40 characters, more than the 38 of a braced GUID, so an overlong text stays
    // overlong without being read to its end. A non-ASCII unit becomes 0x7F, which no GUID text
    // contains, so it cannot turn into a valid digit.
    std::string narrow;
    for (const char16_t* p = lpsz; *p && narrow.size() < 40; ++p)
        narrow += *p < 0x80 ? static_cast<char>(*p) : '\x7F';
    call.Str("lpsz", narrow);
    // Parsed into a local, so that a malformed text leaves the caller's identifier unchanged.
    GUID g{};
    if (!orv::sim::ParseGuidText(narrow, g)) return call.Return(E_INVALIDARG);
    *lpiid = g;
    return call.Return(S_OK);
}

}  // namespace orv::win32
