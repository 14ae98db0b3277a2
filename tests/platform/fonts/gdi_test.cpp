/*
 * Checks the GDI font and drawing layer: face names resolving to a face of matching metrics, text
 * extents and anti-aliased text drawn into 32-bit top-down DIB sections, object lifetimes, MulDiv
 * rounding, glyph outlines and kerning in ems, fallback to another font, and decoding of text in
 * the active code page. Every test that draws builds a memory context, selects a bitmap and a
 * font, draws, then selects the old objects back before deleting its own. Windows-1252 results are
 * pinned by chained FNV-1a checksums, and UTF-8 text is expected to draw the same pixels as its
 * Windows-1252 bytes. The last test checks odd-winding tessellation by the area its triangles
 * cover.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/port/code_page.h"
#include "platform/port/tessellate.h"

namespace {

// A 32-bit bitmap of `width` x `height` pixels, top row first, for `dc`.
HBITMAP TopDownBitmap(HDC dc, int width, int height, DWORD** bits) {
    BITMAPINFO info;
    std::memset(&info, 0, sizeof info);
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height makes the rows run top-down, so pixel (x, y) is bits[y * width + x].
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    // On success `bits` receives the pixel memory, which lives as long as the bitmap does.
    return CreateDIBSection(dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(bits), nullptr, 0);
}

// Measures `text` in `face` in a fresh memory context and releases the font and context before it
// returns.
SIZE Extent(const char* face, int height, int weight, const char* text) {
    HDC dc = CreateCompatibleDC(nullptr);
    // A negative height asks for the character height in pixels rather than the cell height.
    HFONT font = CreateFontA(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, VARIABLE_PITCH, face);
    EXPECT_NE(font, nullptr) << face;
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size{0, 0};
    EXPECT_TRUE(GetTextExtentPoint32A(dc, text, int(std::strlen(text)), &size));
    // The font is selected out before it is deleted, so it is not deleted while still selected.
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
    return size;
}

// Arial and MS Sans Serif must measure exactly like Liberation Sans. DejaVu Sans must measure
// differently, which shows the comparison can tell faces apart at all.
TEST(Gdi, WindowsSansFacesResolveToTheMetricCompatibleFace) {
    const char* text = "Tarvik 3D: Runde 1";
    SIZE liberation = Extent("Liberation Sans", -16, FW_BOLD, text);
    SIZE arial = Extent("Arial", -16, FW_BOLD, text);
    SIZE msSans = Extent("MS Sans Serif", -16, FW_BOLD, text);
    SIZE dejavu = Extent("DejaVu Sans", -16, FW_BOLD, text);
    EXPECT_EQ(arial.cx, liberation.cx);
    EXPECT_EQ(msSans.cx, liberation.cx);
    EXPECT_NE(dejavu.cx, liberation.cx) << "a face of other metrics measures differently";
}

TEST(Gdi, TextureFontSizesAndDrawing) {
    // The texture font's recipe: 12 points at 96 dots per inch give 16 pixels.
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
    // 12 * 96 / 72 = 16, negated so that it is a character height.
    int height = -MulDiv(12, GetDeviceCaps(dc, LOGPIXELSY), 72);
    EXPECT_EQ(height, -16);
    DWORD* bits = nullptr;
    HBITMAP bitmap = TopDownBitmap(dc, 64, 32, &bits);
    ASSERT_NE(bitmap, nullptr);
    ASSERT_NE(bits, nullptr);
    // Any pixel that still holds this value was not touched by the drawing.
    for (int i = 0; i < 64 * 32; ++i) bits[i] = 0x00123456;  // marks pixels nothing drew on
    HFONT font = CreateFontA(height, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, VARIABLE_PITCH, "Arial");
    ASSERT_NE(font, nullptr);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    HGDIOBJ oldFont = SelectObject(dc, font);
    ASSERT_NE(oldBitmap, nullptr);
    ASSERT_NE(oldFont, nullptr);
    EXPECT_EQ(SetMapMode(dc, MM_TEXT), MM_TEXT);
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkColor(dc, 0x00000000);
    SetTextAlign(dc, TA_TOP);
    SIZE size{};
    ASSERT_TRUE(GetTextExtentPoint32A(dc, "H", 1, &size));
    EXPECT_GE(size.cy, 17);
    EXPECT_LE(size.cy, 20);
    EXPECT_GE(size.cx, 9);
    EXPECT_LE(size.cx, 14);
    // The H's cell begins at (5, 3) and is size.cx by size.cy pixels; the loops below expect no
    // pixel outside it to change.
    ASSERT_TRUE(ExtTextOutA(dc, 5, 3, ETO_OPAQUE, nullptr, "H", 1, nullptr));
    int full = 0, partial = 0, outside = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) {
            DWORD p = bits[y * 64 + x];
            bool inCell = x >= 5 && x < 5 + size.cx && y >= 3 && y < 3 + size.cy;
            if (!inCell) {
                outside += p != 0x00123456;
                continue;
            }
            // In 0x00RRGGBB the low byte is blue and the next is green; the two are equal only
            // when the pixel is grey.
            EXPECT_EQ(p & 0xFF, (p >> 8) & 0xFF) << "white text on black stays grey";
            full += p == 0x00FFFFFF;
            // Partial pixels are those with blue strictly between 0 and 255, the anti-aliased
            // edge.
            partial += (p & 0xFF) > 0 && (p & 0xFF) < 255;
        }
    EXPECT_EQ(outside, 0) << "nothing drawn outside the character's cell";
    EXPECT_GT(full, 20) << "the stems of H are solid";
    // Pixel (5, 3) is the cell's top-left corner.
    EXPECT_EQ(bits[3 * 64 + 5] & 0xFF, 0u) << "the cell's corner is background";
    // The O goes at x = 20, clear of the H, and its pixels add to the same partial count as the
    // H's.
    ASSERT_TRUE(ExtTextOutA(dc, 20, 3, ETO_OPAQUE, nullptr, "O", 1, nullptr));
    for (int y = 3; y < 3 + size.cy; ++y)
        for (int x = 20; x < 40; ++x) partial += (bits[y * 64 + x] & 0xFF) > 0 && (bits[y * 64 + x] & 0xFF) < 255;
    EXPECT_GT(partial, 4) << "curves are anti-aliased";

    // SelectObject returns the object it replaces, so this also proves the font was still the
    // selected one.
    EXPECT_EQ(SelectObject(dc, oldFont), font);
    EXPECT_EQ(SelectObject(dc, oldBitmap), bitmap);
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_TRUE(DeleteObject(font));
    EXPECT_TRUE(DeleteDC(dc));
}

TEST(Gdi, ObjectsDeletedWhileSelectedGoWithTheirContext) {
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = CreateFontA(-20, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, VARIABLE_PITCH, "Arial");
    ASSERT_NE(font, nullptr);
    SelectObject(dc, font);
    // Deleting a font that is still selected succeeds, and the font stays usable for the extent
    // below.
    EXPECT_TRUE(DeleteObject(font));  // still selected: it goes when the context does
    SIZE size{};
    EXPECT_TRUE(GetTextExtentPoint32A(dc, "x", 1, &size));
    EXPECT_TRUE(DeleteDC(dc));  // the address sanitizer checks that nothing leaks or is used after
    // After DeleteDC both the context and the font are gone, and null handles are refused.
    EXPECT_EQ(SelectObject(nullptr, font), nullptr);
    EXPECT_FALSE(DeleteObject(nullptr));
}

TEST(Gdi, MulDivRoundsAndGuards) {
    struct Case {
        int a, b, c, expected;
    } cases[] = {
        {12, 96, 72, 16}, {10, 3, 4, 8}, {-5, 3, 2, -8}, {5, -3, 2, -8}, {7, 1, 0, -1}, {0x7FFFFFFF, 4, 2, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << " " << c.b << " " << c.c;
}

TEST(Gdi, DibSectionsAreThirtyTwoBitOnly) {
    BITMAPINFO info;
    std::memset(&info, 0, sizeof info);
    info.bmiHeader.biWidth = 4;
    info.bmiHeader.biHeight = 4;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    // The pointer starts at a value other than null so the test can see that a refused call clears
    // it.
    void* bits = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    EXPECT_EQ(bits, nullptr);
    info.bmiHeader.biBitCount = 32;
    // A 32-bit section is refused too when its width is too large.
    info.bmiHeader.biWidth = 100000;
    EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
}

TEST(Gdi, GlyphOutlinesInEms) {
    HDC dc = CreateCompatibleDC(nullptr);
    LOGFONTA lf;
    std::memset(&lf, 0, sizeof lf);
    // A height of 1 with the outline in ems makes the results independent of any pixel size.
    lf.lfHeight = 1;
    std::strcpy(lf.lfFaceName, "Arial");
    HFONT font = CreateFontIndirectA(&lf);
    ASSERT_NE(font, nullptr);
    GlyphOutline o;
    // The context's default font has no outlines, so the call fails until Arial is selected.
    EXPECT_FALSE(GetGlyphOutlineEm(dc, 'o', &o)) << "the context's own font is a raster font";
    HGDIOBJ old = SelectObject(dc, font);
    ASSERT_TRUE(GetGlyphOutlineEm(dc, 'o', &o));
    // An o has an outer contour and a counter; an l has one contour.
    EXPECT_EQ(o.contours.size(), 2u);
    ASSERT_TRUE(GetGlyphOutlineEm(dc, 'l', &o));
    EXPECT_EQ(o.contours.size(), 1u);
    ASSERT_TRUE(GetGlyphOutlineEm(dc, 'H', &o));
    double top = 0;
    for (const GlyphContour& c : o.contours) {
        // The highest segment end point of the H is its cap height, which implies y grows upward.
        for (const GlyphSegment& s : c.segments) top = std::max(top, s.End().y);
        // A contour is closed when its last segment ends exactly at its start point.
        EXPECT_NEAR(c.segments.back().End().x, c.start.x, 1e-9) << "contours close";
        EXPECT_NEAR(c.segments.back().End().y, c.start.y, 1e-9);
    }
    EXPECT_NEAR(top, 0.688, 0.01) << "cap height of the sans face, in ems";
    EXPECT_NEAR(o.advance, 0.722, 0.01);
    // 0xE4 is passed as the code point U+00E4; its outline needs at least the body, the counter
    // and the dots.
    ASSERT_TRUE(GetGlyphOutlineEm(dc, 0xE4, &o)) << "Windows-1252 a-umlaut";
    EXPECT_GE(o.contours.size(), 3u);
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
}

// Chained 64-bit FNV-1a: passing the previous result as `hash` extends the checksum over several
// buffers.
std::uint64_t Fnv1a(const void* data, std::size_t size, std::uint64_t hash = 14695981039346656037ull) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}

// Every Windows-1252 byte from the blank on, 32 to a line.
std::string Windows1252Line(int line) {
    std::string text;
    for (int c = 32 + line * 32; c < 64 + line * 32; ++c) text += char(c);
    return text;
}

// In German the font layer reads Windows-1252 as it always did: the checksums
// were taken before it learnt UTF-8.
TEST(GdiInWindows1252, ExtentsPixelsOutlinesAndKerningAreAsBefore) {
    // The checksums hold only when the active code page is Windows-1252.
    ASSERT_EQ(GetACP(), 1252u);
    HDC dc = CreateCompatibleDC(nullptr);
    DWORD* bits = nullptr;
    HBITMAP bitmap = TopDownBitmap(dc, 512, 160, &bits);
    ASSERT_NE(bits, nullptr);
    HFONT font = CreateFontA(-16, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, VARIABLE_PITCH, "Arial");
    ASSERT_NE(font, nullptr);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    HGDIOBJ oldFont = SelectObject(dc, font);
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkColor(dc, 0);
    std::uint64_t extents = 14695981039346656037ull;
    for (int line = 0; line < 7; ++line) {
        std::string text = Windows1252Line(line);
        SIZE size{};
        ASSERT_TRUE(GetTextExtentPoint32A(dc, text.c_str(), int(text.size()), &size));
        // The raw bytes of each SIZE are hashed, so both cx and cy must match.
        extents = Fnv1a(&size, sizeof size, extents);
        // Lines are 22 pixels apart from y = 2, so the seventh starts at y = 134, inside the
        // 160-row bitmap.
        ASSERT_TRUE(ExtTextOutA(dc, 2, 2 + line * 22, 0, nullptr, text.c_str(), UINT(text.size()), nullptr));
    }
    EXPECT_EQ(extents, 0xeb02a3ac268a803cu) << std::hex << extents;
    // The whole bitmap is hashed, so every pixel of every line counts, untouched ones included.
    std::uint64_t pixels = Fnv1a(bits, 512 * 160 * sizeof(DWORD));
    EXPECT_EQ(pixels, 0x955adff92c35219du) << std::hex << pixels;
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteObject(font);
    DeleteObject(bitmap);

    LOGFONTA lf;
    std::memset(&lf, 0, sizeof lf);
    lf.lfHeight = 1;
    std::strcpy(lf.lfFaceName, "Arial");
    font = CreateFontIndirectA(&lf);
    ASSERT_NE(font, nullptr);
    oldFont = SelectObject(dc, font);
    std::uint64_t outlines = 14695981039346656037ull;
    for (int byte = 32; byte < 256; ++byte) {
        const char text[1] = {char(byte)};
        const char* at = text;
        // Each byte is decoded in the active code page before its outline is looked up, as the
        // font layer reads text.
        char32_t c = NextCharacter(&at, text + 1);
        GlyphOutline o;
        ASSERT_TRUE(GetGlyphOutlineEm(dc, c, &o)) << byte;
        for (const GlyphContour& contour : o.contours) {
            outlines = Fnv1a(&contour.start, sizeof contour.start, outlines);
            for (const GlyphSegment& s : contour.segments) {
                outlines = Fnv1a(&s.kind, sizeof s.kind, outlines);
                // Only the points a segment's kind uses are hashed, PointCount() of them.
                outlines = Fnv1a(s.points, sizeof(GlyphPoint) * std::size_t(s.PointCount()), outlines);
            }
        }
        outlines = Fnv1a(&o.advance, sizeof o.advance, outlines);
    }
    EXPECT_EQ(outlines, 0x7f7edfc9a6960824u) << std::hex << outlines;
    // The 17 bytes mix common kerning letters with high bytes whose meaning depends on the code
    // page; all 289 ordered pairs are hashed.
    const char pairs[] = "AVTWYLPaoeT\x84\x93\xC4\xD6\x8A\x9F";
    std::uint64_t kerning = 14695981039346656037ull;
    for (const char* a = pairs; *a; ++a)
        for (const char* b = pairs; *b; ++b) {
            // NextCharacter advances its pointer, so copies are used, and a + 1 and b + 1 limit
            // each read to one byte.
            const char *left = a, *right = b;
            double k = GetKerningEm(dc, NextCharacter(&left, a + 1), NextCharacter(&right, b + 1));
            kerning = Fnv1a(&k, sizeof k, kerning);
        }
    EXPECT_EQ(kerning, 0x968e47912f65e827u) << std::hex << kerning;
    SelectObject(dc, oldFont);
    DeleteObject(font);
    DeleteDC(dc);
}

TEST(GdiText, CharactersAreReadInTheActiveCodePage) {
    struct Case {
        UINT codePage;
        std::string bytes;
        std::vector<char32_t> characters;
    } cases[] = {
        {1252, "A\x80\xE4\x81\x9F", {'A', 0x20AC, 0xE4, 0x81, 0x178}},
        {1252, "\xC3\xA4", {0xC3, 0xA4}},
        {CP_UTF8, "A\xC3\xA4", {'A', 0xE4}},
        {CP_UTF8, "\xE2\x82\xAC\xD0\x96", {0x20AC, 0x416}},
        {CP_UTF8, "\xF0\x9F\x98\x80", {0x1F600}},
        {CP_UTF8, "\xE0\xA0\x80\xED\x9F\xBF\xF4\x8F\xBF\xBF", {0x800, 0xD7FF, 0x10FFFF}},
        // Broken sequences: each longest piece that could have begun a
        // character is one U+FFFD, and the byte that broke it is read again.
        {CP_UTF8, "\xD0", {0xFFFD}},
        {CP_UTF8, "\xE2\x82", {0xFFFD}},
        {CP_UTF8, "\xE2\x82" "A", {0xFFFD, 'A'}},
        {CP_UTF8, "\xF0\x9F\x98", {0xFFFD}},
        {CP_UTF8, "\x80\xBF", {0xFFFD, 0xFFFD}},
        {CP_UTF8, "\xC0\xAF", {0xFFFD, 0xFFFD}},
        {CP_UTF8, "\xE0\x9F\x80", {0xFFFD, 0xFFFD, 0xFFFD}},
        {CP_UTF8, "\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},
        {CP_UTF8, "\xF4\x90\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},
        {CP_UTF8, "\xFF\xFE", {0xFFFD, 0xFFFD}},
        {CP_UTF8, std::string("\xC3\0", 2), {0xFFFD, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes) + " in " + std::to_string(c.codePage));
        ASSERT_TRUE(SetActiveCodePage(c.codePage));
        // On the heap and exactly as long as the text: the address sanitizer
        // sees any read past its end.
        std::vector<char> exact(c.bytes.begin(), c.bytes.end());
        const char* at = exact.data();
        const char* end = exact.data() + exact.size();
        std::vector<char32_t> read;
        while (at < end && read.size() <= exact.size()) read.push_back(NextCharacter(&at, end));
        EXPECT_EQ(read, c.characters);
        // Decoding must consume exactly the bytes given, never more.
        EXPECT_EQ(at, end);
    }
    // Later tests expect Windows-1252 to be active again.
    SetActiveCodePage(1252);
}

// A context with a 16 pixel bold Arial and a small white-on-black bitmap.
class Canvas {
public:
    // Nothing here is checked; Ready() reports whether the bitmap and font were made and selected.
    explicit Canvas(const char* face = "Arial") {
        dc_ = CreateCompatibleDC(nullptr);
        bitmap_ = TopDownBitmap(dc_, kWidth, kHeight, &bits_);
        font_ = CreateFontA(-16, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                            CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, VARIABLE_PITCH, face);
        oldBitmap_ = SelectObject(dc_, bitmap_);
        oldFont_ = SelectObject(dc_, font_);
        SetTextColor(dc_, RGB(255, 255, 255));
        SetBkColor(dc_, 0);
    }
    // The old objects go back in first, so the font and bitmap are not deleted while selected.
    ~Canvas() {
        SelectObject(dc_, oldFont_);
        SelectObject(dc_, oldBitmap_);
        DeleteObject(font_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    bool Ready() const { return bits_ && font_ && oldBitmap_ && oldFont_; }
    // Clearing to black makes Draw's result depend only on the text just drawn.
    void Clear() { std::fill(bits_, bits_ + kWidth * kHeight, 0u); }
    std::vector<DWORD> Pixels() const { return std::vector<DWORD>(bits_, bits_ + kWidth * kHeight); }
    // The text drawn alone at (4, 4).
    std::vector<DWORD> Draw(const std::string& text, const INT* dx = nullptr) {
        Clear();
        EXPECT_TRUE(ExtTextOutA(dc_, 4, 4, 0, nullptr, text.data(), UINT(text.size()), dx));
        return Pixels();
    }
    LONG Width(const std::string& text) {
        SIZE size{};
        EXPECT_TRUE(GetTextExtentPoint32A(dc_, text.data(), int(text.size()), &size));
        return size.cx;
    }
    HDC dc() const { return dc_; }

    // The bitmap is 96 by 28 pixels, enough for one short word at (4, 4) in the 16-pixel font.
    static constexpr int kWidth = 96, kHeight = 28;

private:
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HFONT font_ = nullptr;
    HGDIOBJ oldBitmap_ = nullptr, oldFont_ = nullptr;
    DWORD* bits_ = nullptr;
};

// Counts pixels with any blue, which means anything drawn in white or grey on black.
int Lit(const std::vector<DWORD>& pixels) {
    return int(std::count_if(pixels.begin(), pixels.end(), [](DWORD p) { return (p & 0xFF) != 0; }));
}

// U+10FFFD, a private character no installed font has.
const char* const kMissing = "\xF4\x8F\xBF\xBD";

TEST(GdiInUtf8, EachCharacterIsOneLetterAsInWindows1252) {
    Canvas canvas;
    ASSERT_TRUE(canvas.Ready());
    struct Case {
        const char* utf8;
        const char* windows1252;  // null where Windows-1252 has no such letter
    } cases[] = {
        {"á", "\xE1"}, {"é", "\xE9"}, {"í", "\xED"}, {"ó", "\xF3"}, {"ú", "\xFA"}, {"ñ", "\xF1"},
        {"ð", "\xF0"}, {"ß", "\xDF"}, {"Ä", "\xC4"}, {"Ö", "\xD6"}, {"Ü", "\xDC"}, {"€", "\x80"},
        {"ŕ", nullptr}, {"Ŕ", nullptr}, {"Ж", nullptr}, {"Ω", nullptr}, {"ა", nullptr},
    };
    SetActiveCodePage(CP_UTF8);
    // The drawing of a character no font has, against which each letter is compared.
    const std::vector<DWORD> missing = canvas.Draw(kMissing);
    std::string word;
    LONG letters = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        SetActiveCodePage(CP_UTF8);
        const std::vector<DWORD> drawn = canvas.Draw(c.utf8);
        const LONG width = canvas.Width(c.utf8);
        // More than 10 lit pixels means a real letter was drawn, not a blank.
        EXPECT_GT(Lit(drawn), 10);
        EXPECT_NE(drawn, missing) << "not the missing glyph";
        EXPECT_GT(width, 2);
        word += c.utf8;
        letters += width;
        if (c.windows1252) {
            SetActiveCodePage(1252);
            // A letter Windows-1252 also has must draw the same pixels and measure the same width
            // as its single byte.
            EXPECT_EQ(canvas.Draw(c.windows1252), drawn) << "the very pixels of Windows-1252";
            EXPECT_EQ(canvas.Width(c.windows1252), width);
        }
    }
    SetActiveCodePage(CP_UTF8);
    // The width of all the letters together equals the sum of their widths only when each
    // character, however many bytes, counts once.
    EXPECT_EQ(canvas.Width(word), letters) << "a letter per character, not per byte";
    // A character of several bytes moves the pen by its bytes' advances.
    const INT dx[] = {10, 10, 5};
    std::vector<DWORD> spaced = canvas.Draw("éa", dx);
    canvas.Clear();
    ASSERT_TRUE(ExtTextOutA(canvas.dc(), 4, 4, 0, nullptr, "é", 2, nullptr));
    ASSERT_TRUE(ExtTextOutA(canvas.dc(), 24, 4, 0, nullptr, "a", 1, nullptr));
    EXPECT_EQ(spaced, canvas.Pixels());
    // Default spacing puts the a elsewhere, so the dx values really moved it.
    EXPECT_NE(spaced, canvas.Draw("éa"));
    SetActiveCodePage(1252);
}

TEST(GdiInUtf8, ALetterTheFaceLacksComesFromAFontThatHasIt) {
    HDC dc = CreateCompatibleDC(nullptr);
    LOGFONTA lf;
    std::memset(&lf, 0, sizeof lf);
    lf.lfHeight = 1;
    std::strcpy(lf.lfFaceName, "Arial");
    HFONT font = CreateFontIndirectA(&lf);
    ASSERT_NE(font, nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    GlyphOutline missing, georgian, zhe;
    // Even a code point no font has yields an outline, the missing glyph, which the next lines
    // compare against.
    ASSERT_TRUE(GetGlyphOutlineEm(dc, 0x10FFFD, &missing));
    ASSERT_TRUE(GetGlyphOutlineEm(dc, 0x10D0, &georgian)) << "Georgian an";
    ASSERT_TRUE(GetGlyphOutlineEm(dc, 0x416, &zhe)) << "Cyrillic zhe, the face's own";
    EXPECT_FALSE(georgian.contours.empty());
    // The Georgian letter must come from a font that has it, not be the missing glyph.
    EXPECT_NE(georgian.advance, missing.advance);
    EXPECT_GT(georgian.advance, 0.3);
    EXPECT_LT(georgian.advance, 1.0);
    EXPECT_GE(zhe.contours.size(), 1u);
    EXPECT_NEAR(zhe.advance, 0.9, 0.15);
    // Kerning is the face's own, and none across two fonts.
    EXPECT_LT(GetKerningEm(dc, 'A', 'V'), 0.0);
    EXPECT_EQ(GetKerningEm(dc, 'A', 0x10D0), 0.0);
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
}

double Area(const std::vector<TessPoint>& v, const std::vector<std::uint32_t>& t) {
    double sum = 0;
    for (std::size_t i = 0; i < t.size(); i += 3) {
        const TessPoint &a = v[t[i]], &b = v[t[i + 1]], &c = v[t[i + 2]];
        // Half the absolute cross product is the triangle's area, whatever its winding.
        sum += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
    }
    return sum;
}

std::vector<TessPoint> Square(double x, double y, double size) {
    // Corners in order from (x, y) around the square; Reversed gives the same square wound the
    // other way.
    return {{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}};
}

std::vector<TessPoint> Reversed(std::vector<TessPoint> v) { return {v.rbegin(), v.rend()}; }

TEST(Tessellate, OddWindingFillsRingsAndFindsCrossings) {
    std::vector<TessPoint> vertices;
    std::vector<std::uint32_t> triangles;
    struct Case {
        const char* name;
        std::vector<std::vector<TessPoint>> contours;
        double area;
        std::size_t vertices;
    } cases[] = {
        {"square", {Square(0, 0, 2)}, 4.0, 4},
        {"square with a hole", {Square(0, 0, 4), Square(1, 1, 2)}, 12.0, 8},
        {"three nested squares", {Square(0, 0, 6), Square(1, 1, 4), Square(2, 2, 2)}, 36.0 - 16.0 + 4.0, 12},
        {"hole wound against the outline", {Square(0, 0, 4), Reversed(Square(1, 1, 2))}, 12.0, 8},
        {"bow tie", {{{0, 0}, {2, 2}, {2, 0}, {0, 2}}}, 2.0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The vertex counts are expected per case, so each call must leave only that case's
        // vertices.
        ASSERT_TRUE(TessellateContours(c.contours, &vertices, &triangles));
        EXPECT_NEAR(Area(vertices, triangles), c.area, 1e-9);
        EXPECT_EQ(vertices.size(), c.vertices);
        // Each triangle index must point inside the vertex list.
        for (std::uint32_t i : triangles) EXPECT_LT(i, vertices.size());
    }
}

}  // namespace
