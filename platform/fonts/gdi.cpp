// GDI stand-in: device contexts, fonts found with fontconfig and drawn with
// FreeType, 32-bit DIB sections, and glyph outlines for the text meshes.
#include "platform/gdi.h"

#include "platform/core/lasting.h"
#include "platform/port/code_page.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

// Holds a FreeType face sized for one LOGFONTA request, together with its cell metrics. It also
// keeps the family, weight and slant, which are used to ask fontconfig for fallback fonts.
// unitsPerEm falls back to 2048 when the face reports zero.
struct FontFace {
    FT_Face face = nullptr;
    double unitsPerEm = 2048.0;
    int ascent = 0, descent = 0;  // cell above and below the baseline, pixels
    // This value is in 26.6 fixed point (64ths of a pixel) and is applied unchanged to each
    // fallback face, so all faces render at one em size.
    FT_F26Dot6 charSize = 0;      // the em, for the faces that stand in
    std::string family;
    bool bold = false, italic = false;
    std::pair<std::string, int> file;  // path and face index
    // Faces of other fonts for the characters this one lacks, opened when a
    // text first needs them (null where a file would not do), and which of
    // them stands in for each character asked about (null: none has it).
    std::map<std::pair<std::string, int>, FT_Face> standIns;
    // Null results are cached too, so a character that no font has is searched for only once per
    // FontFace.
    std::unordered_map<char32_t, FT_Face> standInFor;
};

// A null font or bitmap means the stock object is selected; SelectObject stores null for stock
// objects rather than their pointers.
struct DeviceContext {
    HFONT font = nullptr;
    HBITMAP bitmap = nullptr;
    COLORREF textColor = RGB(0, 0, 0);
    COLORREF bkColor = RGB(255, 255, 255);
    UINT textAlign = TA_LEFT | TA_TOP;
    int mapMode = MM_TEXT;
};

namespace {

// A failed initialisation is remembered as null, and every caller checks for it.
FT_Library Library() {
    // Kept for the whole run: fonts may outlive any owner we could give it.
    static FT_Library library = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) l = nullptr;
        return l;
    }();
    return library;
}

// Windows faces the game may ask for and the face with the same metrics that
// fontconfig knows under another name.
std::string FamilyFor(const char* faceName) {
    // Reads at most LF_FACESIZE bytes, since lfFaceName need not be terminated, and compares
    // without regard to case. An empty name or "MS Shell Dlg" both become "Arial"; any other name
    // passes through unchanged.
    std::string name = faceName ? std::string(faceName, strnlen(faceName, LF_FACESIZE)) : std::string();
    std::string lower = name;
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (lower.empty() || lower == "ms sans serif" || lower == "microsoft sans serif" || lower == "ms shell dlg" ||
        lower == "ms shell dlg 2" || lower == "system")
        return "Arial";
    return name;
}

struct FontFile {
    std::string path;
    int index = 0;
};

// FcInit is tried only once; a failure is remembered, and every later fontconfig query then
// returns nothing.
bool FontconfigReady() {
    // Fontconfig's own tables go at exit, so leak checkers see none of them;
    // fonts already made keep their FreeType faces and need nothing of it.
    static bool initialised = [] {
        if (FcInit() != FcTrue) return false;
        std::atexit([] { FcFini(); });
        return true;
    }();
    return initialised;
}

// What the game asks for, with fontconfig's substitutions applied; null when
// fontconfig is not there.
FcPattern* FontPattern(const std::string& family, bool bold, bool italic) {
    if (!FontconfigReady()) return nullptr;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return nullptr;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    return pattern;
}

// The path is copied into a std::string because fontconfig's string belongs to the pattern, which
// the callers destroy right after. A missing index is taken as 0.
bool FileOf(FcPattern* font, FontFile* file) {
    FcChar8* path = nullptr;
    if (FcPatternGetString(font, FC_FILE, 0, &path) != FcResultMatch || !path) return false;
    file->path = reinterpret_cast<const char*>(path);
    if (FcPatternGetInteger(font, FC_INDEX, 0, &file->index) != FcResultMatch) file->index = 0;
    return true;
}

// Only successful matches are cached, so a family that found no file is queried again next time.
bool FindFontFile(const std::string& family, bool bold, bool italic, FontFile* file) {
    static Lasting<std::map<std::tuple<std::string, bool, bool>, FontFile>> lastingCache;
    auto& cache = *lastingCache;
    auto key = std::make_tuple(family, bold, italic);
    if (auto it = cache.find(key); it != cache.end()) {
        *file = it->second;
        return true;
    }
    FcPattern* pattern = FontPattern(family, bold, italic);
    if (!pattern) return false;
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return false;
    bool ok = FileOf(match, file);
    if (ok) cache[key] = *file;
    FcPatternDestroy(match);
    return ok;
}

// The installed fonts nearest to the one asked for, nearest first, each of
// them adding characters the ones before lack (fontconfig's fallback list).
const std::vector<FontFile>& FallbackFiles(const std::string& family, bool bold, bool italic) {
    // try_emplace inserts the empty list before querying. A failed query is therefore cached as
    // empty and never retried. The returned reference stays valid because map nodes do not move.
    // Passing FcTrue to FcFontSort trims fonts that add no characters to those before them.
    static Lasting<std::map<std::tuple<std::string, bool, bool>, std::vector<FontFile>>> lastingCache;
    auto& cache = *lastingCache;
    auto [it, added] = cache.try_emplace(std::make_tuple(family, bold, italic));
    if (!added) return it->second;
    FcPattern* pattern = FontPattern(family, bold, italic);
    if (!pattern) return it->second;
    FcResult result = FcResultNoMatch;
    FcFontSet* fonts = FcFontSort(nullptr, pattern, FcTrue, nullptr, &result);
    FcPatternDestroy(pattern);
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        FontFile file;
        if (FileOf(fonts->fonts[i], &file)) it->second.push_back(file);
    }
    if (fonts) FcFontSetDestroy(fonts);
    return it->second;
}

// Finds the file, opens it, and sizes it the way GDI reads lfHeight. A negative height is the em
// in pixels; a positive one is the whole cell; zero means a 16-pixel cell. Example: lfHeight 16,
// 2048 units, winAscent 1854, winDescent 434 gives cellUnits 2288 and ppem 16*2048/2288≈14.32. The
// cell then becomes ceil(12.965)=13 above and ceil(3.035)=4 below. Returns null when no scalable
// face is found.
FontFace* OpenFace(const LOGFONTA& lf) {
    FT_Library library = Library();
    if (!library) return nullptr;
    FontFile file;
    if (!FindFontFile(FamilyFor(lf.lfFaceName), lf.lfWeight >= 600, lf.lfItalic != 0, &file)) return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(library, file.path.c_str(), file.index, &face) != 0) return nullptr;
    if (!FT_IS_SCALABLE(face)) {
        FT_Done_Face(face);
        return nullptr;
    }
    auto* f = new FontFace;
    f->face = face;
    f->unitsPerEm = face->units_per_EM > 0 ? face->units_per_EM : 2048.0;
    f->family = FamilyFor(lf.lfFaceName);
    f->bold = lf.lfWeight >= 600;
    f->italic = lf.lfItalic != 0;
    f->file = {file.path, file.index};
    // GDI measures the cell with the Windows ascent and descent of the font.
    double winAscent = face->ascender, winDescent = -face->descender;
    // FreeType marks an absent OS/2 table with version 0xFFFF. If the table is absent or its win
    // metrics are both zero, the hhea ascender and descender stay in use.
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)); os2 && os2->version != 0xFFFF) {
        if (os2->usWinAscent + os2->usWinDescent > 0) {
            winAscent = os2->usWinAscent;
            winDescent = os2->usWinDescent;
        }
    }
    double cellUnits = std::max(1.0, winAscent + winDescent);
    double ppem;
    if (lf.lfHeight < 0) {
        ppem = -double(lf.lfHeight);
    } else {
        double cell = lf.lfHeight > 0 ? double(lf.lfHeight) : 16.0;
        ppem = cell * f->unitsPerEm / cellUnits;
    }
    // At 72 dpi, points equal pixels, so the 26.6 char size is ppem*64, e.g. 14.32 gives 917.
    ppem = std::clamp(ppem, 1.0, 2048.0);
    f->charSize = FT_F26Dot6(std::lround(ppem * 64.0));
    FT_Set_Char_Size(face, 0, f->charSize, 72, 72);
    double scale = ppem / f->unitsPerEm;
    // The small epsilon stops a product that is an integer but for rounding, such as 12.0000001,
    // from becoming 13.
    f->ascent = int(std::ceil(winAscent * scale - 1e-6));
    f->descent = int(std::ceil(winDescent * scale - 1e-6));
    return f;
}

// Fallback faces are freed before the primary one. Entries cached as null, for files that would
// not open, are skipped.
void CloseFace(FontFace* f) {
    if (!f) return;
    for (auto& standIn : f->standIns)
        if (standIn.second) FT_Done_Face(standIn.second);
    if (f->face) FT_Done_Face(f->face);
    delete f;
}

// Windows-1252 bytes 0x80 to 0x9F; the five unassigned ones stay as they are.
unsigned CodePoint(unsigned char c) {
    static const unsigned short kHigh[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    };
    // Same mapping as the table in the text conversions: bytes outside 0x80–0x9F keep their value.
    return c >= 0x80 && c <= 0x9F ? kHigh[c - 0x80] : c;
}

// Made once and never deleted. Through FamilyFor and OpenFace, "System" becomes a bold Arial with
// a 16-pixel cell. outlines is false, so outline and kerning queries on it return nothing, and its
// face is null when no font file was found.
FontObject* StockFont() {
    static FontObject* font = [] {
        auto* f = new FontObject;
        f->stock = true;
        f->outlines = false;
        f->logFont.lfHeight = 16;
        f->logFont.lfWeight = FW_BOLD;
        std::strcpy(f->logFont.lfFaceName, "System");
        f->face = OpenFace(f->logFont);
        return f;
    }();
    return font;
}

BitmapObject* StockBitmap() {
    static BitmapObject* bitmap = [] {
        auto* b = new BitmapObject;
        b->stock = true;
        b->width = b->height = 1;
        b->pixels.assign(1, 0);
        return b;
    }();
    return bitmap;
}

// Drops one selection. The object is deleted only when DeleteObject had deferred its deletion and
// no DC still selects it; stock objects are never deleted.
void Release(GdiObject* object) {
    if (!object) return;
    --object->selections;
    if (object->selections <= 0 && object->deletePending && !object->stock) delete object;
}

HFONT CurrentFont(HDC dc) { return dc->font ? dc->font : StockFont(); }

// Sized with the primary face's charSize, so glyphs from it match the primary face in scale.
FT_Face OpenStandIn(const FontFace* f, const std::pair<std::string, int>& file) {
    FT_Face face = nullptr;
    if (FT_New_Face(Library(), file.first.c_str(), file.second, &face) != 0) return nullptr;
    if (!FT_IS_SCALABLE(face)) {
        FT_Done_Face(face);
        return nullptr;
    }
    FT_Set_Char_Size(face, 0, f->charSize, 72, 72);
    return face;
}

// The nearest other font that has the character, as Windows links fonts for
// a script the chosen face lacks; null when no installed font has it.
FT_Face StandInFor(FontFace* f, char32_t c) {
    if (auto it = f->standInFor.find(c); it != f->standInFor.end()) return it->second;
    FT_Face found = nullptr;
    for (const FontFile& file : FallbackFiles(f->family, f->bold, f->italic)) {
        std::pair<std::string, int> key{file.path, file.index};
        if (key == f->file) continue;
        auto [it, added] = f->standIns.try_emplace(key, nullptr);
        if (added) it->second = OpenStandIn(f, key);
        if (it->second && FT_Get_Char_Index(it->second, c) != 0) {
            found = it->second;
            break;
        }
    }
    f->standInFor.emplace(c, found);
    return found;
}

// The face a character is drawn from: the font's own, or where it lacks the
// character the one standing in. Control characters keep the font's own
// missing glyph, as they always had.
struct GlyphSource {
    FT_Face face;
    double unitsPerEm;
};
// When the face has no charmap, characters cannot be looked up, so its own face is used. The units
// per em returned belong to the face chosen, because a fallback face may use a different grid.
GlyphSource SourceOf(FontFace* f, char32_t c) {
    bool control = c < 0x20 || (c >= 0x7F && c < 0xA0);
    if (control || !f->face->charmap || FT_Get_Char_Index(f->face, c) != 0) return {f->face, f->unitsPerEm};
    if (FT_Face other = StandInFor(f, c))
        return {other, other->units_per_EM > 0 ? double(other->units_per_EM) : 2048.0};
    return {f->face, f->unitsPerEm};
}

// Hinted advance of a character in whole pixels.
int Advance(FontFace* f, char32_t c) {
    if (!f) return 0;
    FT_Face face = SourceOf(f, c).face;
    if (FT_Load_Char(face, c, FT_LOAD_DEFAULT) != 0) return 0;
    return int((face->glyph->advance.x + 32) >> 6);
}

// COLORREF is laid out 0x00BBGGRR and DIB pixels 0x00RRGGBB, so red and blue swap: RGB(255,0,0) =
// 0x0000FF becomes 0xFF0000.
DWORD ToPixel(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

// Mixes the three colour channels by coverage out of 255, rounding to nearest, and leaves the top
// byte zero. Example: under 0, over 255, coverage 128 gives (255*128+127)/255 = 128.
DWORD Blend(DWORD under, DWORD over, unsigned coverage) {
    DWORD out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        unsigned a = (under >> shift) & 0xFF, b = (over >> shift) & 0xFF;
        out |= DWORD((a * (255 - coverage) + b * coverage + 127) / 255) << shift;
    }
    return out;
}

// Clips the rectangle to the bitmap. For bottom-up bitmaps, row y is stored at height-1-y.
void FillRect(BitmapObject* b, long left, long top, long right, long bottom, DWORD pixel) {
    left = std::max(left, 0L);
    top = std::max(top, 0L);
    right = std::min(right, long(b->width));
    bottom = std::min(bottom, long(b->height));
    for (long y = top; y < bottom; ++y) {
        long row = b->topDown ? y : b->height - 1 - y;
        std::fill(b->pixels.begin() + row * b->width + left, b->pixels.begin() + row * b->width + right, pixel);
    }
}

// scale is 1/unitsPerEm, so unscaled font units become fractions of an em.
struct OutlineBuilder {
    GlyphOutline* outline;
    double scale;
    GlyphPoint At(const FT_Vector* v) const { return GlyphPoint{v->x * scale, v->y * scale}; }
};

// Each move starts a new contour. The other callbacks return nonzero when no contour exists yet,
// which makes FT_Outline_Decompose fail.
int MoveTo(const FT_Vector* to, void* user) {
    auto* b = static_cast<OutlineBuilder*>(user);
    b->outline->contours.push_back(GlyphContour{b->At(to), {}});
    return 0;
}
int LineTo(const FT_Vector* to, void* user) {
    auto* b = static_cast<OutlineBuilder*>(user);
    if (b->outline->contours.empty()) return 1;
    b->outline->contours.back().segments.push_back(GlyphSegment{GlyphSegment::Line, {b->At(to)}});
    return 0;
}
int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
    auto* b = static_cast<OutlineBuilder*>(user);
    if (b->outline->contours.empty()) return 1;
    b->outline->contours.back().segments.push_back(
        GlyphSegment{GlyphSegment::Quadratic, {b->At(control), b->At(to)}});
    return 0;
}
int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    auto* b = static_cast<OutlineBuilder*>(user);
    if (b->outline->contours.empty()) return 1;
    b->outline->contours.back().segments.push_back(
        GlyphSegment{GlyphSegment::Cubic, {b->At(c1), b->At(c2), b->At(to)}});
    return 0;
}

}  // namespace

FontObject::~FontObject() { CloseFace(face); }

// Reads one character and advances *at past it; the caller must ensure *at < end. If the active
// page is not UTF-8, each byte is one Windows-1252 character. Example: C3 A9 gives (3<<6)|0x29 =
// U+00E9. E0 41 breaks at 0x41, which is below 0xA0, so the result is U+FFFD and *at stays on the
// 0x41.
char32_t NextCharacter(const char** at, const char* end) {
    const auto* p = reinterpret_cast<const unsigned char*>(*at);
    const auto* stop = reinterpret_cast<const unsigned char*>(end);
    const unsigned char lead = *p++;
    if (lead < 0x80 || GetACP() != CP_UTF8) {
        *at = reinterpret_cast<const char*>(p);
        return CodePoint(lead);
    }
    // Each byte after the lead must lie in its range (which rules out overlong
    // forms, surrogates and values past U+10FFFF); a sequence broken off is
    // one U+FFFD, and the byte that broke it starts the next character.
    int more = 0;
    char32_t c = 0;
    // Only the first continuation byte gets the tighter range for E0, ED, F0 and F4; after it, the
    // range goes back to 0x80–0xBF.
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        more = 1;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        more = 2;
        c = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        more = 3;
        c = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        *at = reinterpret_cast<const char*>(p);
        return 0xFFFD;
    }
    for (; more > 0; --more) {
        if (p >= stop || *p < low || *p > high) {
            *at = reinterpret_cast<const char*>(p);
            return 0xFFFD;
        }
        c = (c << 6) | (*p++ & 0x3F);
        low = 0x80;
        high = 0xBF;
    }
    *at = reinterpret_cast<const char*>(p);
    return c;
}

// The argument is ignored. A new DC starts with the stock font and bitmap (both null), black text
// on white, and top-left alignment.
HDC CreateCompatibleDC(HDC) { return new DeviceContext; }

// Releasing the selections lets a font or bitmap whose deletion was deferred be freed here.
BOOL DeleteDC(HDC dc) {
    if (!dc) return FALSE;
    Release(dc->font);
    Release(dc->bitmap);
    delete dc;
    return TRUE;
}

// Returns null when no scalable font file can be found. The last byte of the copied face name is
// forced to zero so later reads stop inside the array.
HFONT CreateFontIndirectA(const LOGFONTA* logFont) {
    if (!logFont) return nullptr;
    FontFace* face = OpenFace(*logFont);
    if (!face) return nullptr;
    auto* font = new FontObject;
    font->logFont = *logFont;
    font->logFont.lfFaceName[LF_FACESIZE - 1] = '\0';
    font->face = face;
    return font;
}

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, const char* faceName) {
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = BYTE(italic);
    lf.lfUnderline = BYTE(underline);
    lf.lfStrikeOut = BYTE(strikeOut);
    lf.lfCharSet = BYTE(charSet);
    lf.lfOutPrecision = BYTE(outPrecision);
    lf.lfClipPrecision = BYTE(clipPrecision);
    lf.lfQuality = BYTE(quality);
    lf.lfPitchAndFamily = BYTE(pitchAndFamily);
    // lf is zeroed and at most LF_FACESIZE-1 bytes are copied, so the name stays terminated.
    if (faceName) std::strncpy(lf.lfFaceName, faceName, LF_FACESIZE - 1);
    return CreateFontIndirectA(&lf);
}

// Any kind other than Font is treated as a bitmap. The object is counted before the previous one
// is released, so reselecting the selected object leaves its count unchanged. The previous object,
// or the stock one when none was set, is returned.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    if (!dc || !object) return nullptr;
    GdiObject* previous = nullptr;
    if (object->kind == GdiObject::Font) {
        auto* font = static_cast<FontObject*>(object);
        previous = dc->font ? static_cast<GdiObject*>(dc->font) : StockFont();
        dc->font = font == StockFont() ? nullptr : font;
    } else {
        auto* bitmap = static_cast<BitmapObject*>(object);
        previous = dc->bitmap ? static_cast<GdiObject*>(dc->bitmap) : StockBitmap();
        dc->bitmap = bitmap == StockBitmap() ? nullptr : bitmap;
    }
    if (!object->stock) ++object->selections;
    if (!previous->stock) Release(previous);
    return previous;
}

// A selected object is only marked. Release deletes it once the last DC that selects it lets it
// go.
BOOL DeleteObject(HGDIOBJ object) {
    if (!object) return FALSE;
    if (object->stock) return TRUE;
    if (object->selections > 0) {
        object->deletePending = true;
        return TRUE;
    }
    delete object;
    return TRUE;
}

// Only 32-bit uncompressed DIB_RGB_COLORS bitmaps up to 16384 pixels a side are made. A negative
// height means rows run top-down. Pixels start at zero, and *bits points into the bitmap's own
// storage, which lives until the bitmap is deleted.
HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE, DWORD) {
    if (bits) *bits = nullptr;
    if (!info || usage != DIB_RGB_COLORS) return nullptr;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    LONG height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    if (h.biBitCount != 32 || h.biCompression != BI_RGB || h.biWidth <= 0 || height <= 0 || h.biWidth > 16384 ||
        height > 16384)
        return nullptr;
    auto* bitmap = new BitmapObject;
    bitmap->width = h.biWidth;
    bitmap->height = height;
    bitmap->topDown = h.biHeight < 0;
    bitmap->pixels.assign(std::size_t(bitmap->width) * std::size_t(height), 0);
    if (bits) *bits = bitmap->pixels.data();
    return bitmap;
}

// A fixed 96 dpi is reported for both axes.
int GetDeviceCaps(HDC, int index) { return index == LOGPIXELSX || index == LOGPIXELSY ? 96 : 0; }

// The product is taken in 64 bits so it cannot overflow, and rounding goes half away from zero.
// MulDiv(12, 96, 72) = 16 and MulDiv(-5, 1, 2) = -3. A zero denominator or an out-of-range result
// gives -1.
int MulDiv(int number, int numerator, int denominator) {
    if (denominator == 0) return -1;
    long long product = static_cast<long long>(number) * numerator;
    long long half = std::llabs(static_cast<long long>(denominator)) / 2;
    bool negative = (product < 0) != (denominator < 0);
    long long result = (std::llabs(product) + half) / std::llabs(static_cast<long long>(denominator));
    if (negative) result = -result;
    if (result > 0x7FFFFFFFLL || result < -0x7FFFFFFFLL - 1) return -1;
    return int(result);
}

// The width is the sum of rounded advances, including those of characters from fallback faces. The
// height is always the cell of the selected font, whatever the text.
BOOL GetTextExtentPoint32A(HDC dc, const char* text, int length, SIZE* size) {
    if (!dc || !size || length < 0 || (!text && length > 0)) return FALSE;
    FontFace* f = CurrentFont(dc)->face;
    if (!f) return FALSE;
    long width = 0;
    for (const char *p = text, *end = text + length; p < end;) width += Advance(f, NextCharacter(&p, end));
    size->cx = LONG(width);
    size->cy = f->ascent + f->descent;
    return TRUE;
}

// Fills rect first when ETO_OPAQUE is set. It then measures the text, moves the start point for
// alignment, paints the text box in the background colour, and blends each grayscale glyph in. dx
// has one entry per byte, so a character encoded in several UTF-8 bytes moves the pen by the sum
// of its bytes' entries. With no bitmap selected, it measures and returns TRUE without drawing.
BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, const char* text, UINT count, const INT* dx) {
    if (!dc || (!text && count > 0)) return FALSE;
    FontFace* f = CurrentFont(dc)->face;
    if (!f) return FALSE;
    BitmapObject* target = dc->bitmap;
    DWORD background = ToPixel(dc->bkColor), foreground = ToPixel(dc->textColor);
    if (target && (options & ETO_OPAQUE) && rect) FillRect(target, rect->left, rect->top, rect->right, rect->bottom,
                                                          background);
    // A character's pen movement: its bytes' advances where the caller gives them.
    const char* const end = text + count;
    auto step = [&](const char* start, const char* next, char32_t c) -> long {
        if (!dx) return Advance(f, c);
        long sum = 0;
        for (const char* b = start; b < next; ++b) sum += dx[b - text];
        return sum;
    };
    long width = 0;
    for (const char* p = text; p < end;) {
        const char* start = p;
        char32_t c = NextCharacter(&p, end);
        width += step(start, p, c);
    }
    long left = x, top = y;
    // TA_CENTER includes the TA_RIGHT bit, so it must be tested as a whole before TA_RIGHT;
    // TA_BASELINE and TA_BOTTOM are tested the same way.
    if ((dc->textAlign & TA_CENTER) == TA_CENTER) {
        left -= width / 2;
    } else if (dc->textAlign & TA_RIGHT) {
        left -= width;
    }
    if ((dc->textAlign & TA_BASELINE) == TA_BASELINE) {
        top -= f->ascent;
    } else if (dc->textAlign & TA_BOTTOM) {
        top -= f->ascent + f->descent;
    }
    if (!target) return TRUE;
    FillRect(target, left, top, left + width, top + f->ascent + f->descent, background);
    long pen = left, baseline = top + f->ascent;
    for (const char* p = text; p < end;) {
        const char* start = p;
        char32_t c = NextCharacter(&p, end);
        FT_Face face = SourceOf(f, c).face;
        if (FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) == 0) {
            FT_GlyphSlot g = face->glyph;
            const FT_Bitmap& bm = g->bitmap;
            if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
                for (unsigned row = 0; row < bm.rows; ++row) {
                    // bitmap_top is the glyph's height above the baseline, so row 0 lands that far
                    // above it.
                    long py = baseline - g->bitmap_top + long(row);
                    if (py < 0 || py >= target->height) continue;
                    long line = target->topDown ? py : target->height - 1 - py;
                    for (unsigned col = 0; col < bm.width; ++col) {
                        long px = pen + g->bitmap_left + long(col);
                        if (px < 0 || px >= target->width) continue;
                        unsigned coverage = bm.buffer[long(row) * bm.pitch + col];
                        if (!coverage) continue;
                        DWORD& pixel = target->pixels[std::size_t(line) * target->width + px];
                        pixel = Blend(pixel, foreground, coverage);
                    }
                }
            }
        }
        pen += step(start, p, c);
    }
    return TRUE;
}

COLORREF SetTextColor(HDC dc, COLORREF color) {
    if (!dc) return CLR_INVALID;
    COLORREF old = dc->textColor;
    // The top byte is masked off so only the colour channels are kept.
    dc->textColor = color & 0x00FFFFFF;
    return old;
}

COLORREF SetBkColor(HDC dc, COLORREF color) {
    if (!dc) return CLR_INVALID;
    COLORREF old = dc->bkColor;
    dc->bkColor = color & 0x00FFFFFF;
    return old;
}

UINT SetTextAlign(HDC dc, UINT align) {
    if (!dc) return GDI_ERROR;
    UINT old = dc->textAlign;
    dc->textAlign = align;
    return old;
}

int SetMapMode(HDC dc, int mode) {
    // Only MM_TEXT is accepted; any other mode returns 0 and leaves the DC as it was.
    if (!dc || mode != MM_TEXT) return 0;
    int old = dc->mapMode;
    dc->mapMode = mode;
    return old;
}

// Gives the outline and advance in ems, taken from the face that actually has the character. The
// outline is cleared first and again if decomposition fails, so on false it is always empty. Only
// fonts with outlines set take part.
bool GetGlyphOutlineEm(HDC dc, char32_t character, GlyphOutline* outline) {
    if (!dc || !outline) return false;
    *outline = GlyphOutline{};
    HFONT font = CurrentFont(dc);
    if (!font->outlines || !font->face) return false;
    GlyphSource source = SourceOf(font->face, character);
    // FT_LOAD_NO_SCALE keeps coordinates in font units, which the builder divides by that face's
    // own units per em.
    if (FT_Load_Char(source.face, character, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) != 0) return false;
    FT_GlyphSlot g = source.face->glyph;
    if (g->format != FT_GLYPH_FORMAT_OUTLINE) return false;
    OutlineBuilder builder{outline, 1.0 / source.unitsPerEm};
    FT_Outline_Funcs funcs{MoveTo, LineTo, ConicTo, CubicTo, 0, 0};
    if (FT_Outline_Decompose(&g->outline, &funcs, &builder) != 0) {
        *outline = GlyphOutline{};
        return false;
    }
    outline->advance = double(g->metrics.horiAdvance) / source.unitsPerEm;
    return true;
}

// Kerning applies only when both characters come from the same face. The result is in unscaled
// font units over that face's em, and 0 on any failure.
double GetKerningEm(HDC dc, char32_t left, char32_t right) {
    if (!dc) return 0.0;
    HFONT font = CurrentFont(dc);
    if (!font->outlines || !font->face) return 0.0;
    GlyphSource first = SourceOf(font->face, left), second = SourceOf(font->face, right);
    FT_Face face = first.face;
    if (face != second.face || !FT_HAS_KERNING(face)) return 0.0;
    FT_Vector kerning{0, 0};
    if (FT_Get_Kerning(face, FT_Get_Char_Index(face, left), FT_Get_Char_Index(face, right), FT_KERNING_UNSCALED,
                       &kerning) != 0)
        return 0.0;
    return double(kerning.x) / first.unitsPerEm;
}
