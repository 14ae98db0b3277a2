#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "gfx/texture_font.h"
#include "platform/port/code_page.h"
#include "platform/recording/recording_device.h"

namespace {

std::uint64_t Fnv1a(const void* data, std::size_t size, std::uint64_t hash = 14695981039346656037ull) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}

// The atlas as the screenshots see it: its texels, its cells and its size.
std::uint64_t AtlasChecksum(TextureFont& font) {
    std::uint64_t hash = Fnv1a(&font.textureWidth, sizeof font.textureWidth);
    hash = Fnv1a(&font.textureHeight, sizeof font.textureHeight, hash);
    hash = Fnv1a(font.glyphCoords, sizeof font.glyphCoords, hash);
    D3DLOCKED_RECT locked{};
    if (font.texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY) != S_OK) return 0;
    for (DWORD y = 0; y < font.textureHeight; ++y)
        hash = Fnv1a(static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch, font.textureWidth * sizeof(WORD),
                     hash);
    font.texture->UnlockRect(0);
    return hash;
}

}  // namespace

// The read-out font on the recording device: glyph packing, batching and the
// pen's movement.
class FontTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(font.CreateGlyphTexture(device), S_OK);
        ASSERT_EQ(font.CreateDrawObjects(), S_OK);
        device->ClearLog();
    }
    void TearDown() override {
        font.ReleaseDrawObjects();
        font.ReleaseGlyphTexture();
        device->Release();
    }
    // Triangle counts of the font's draws.
    std::vector<UINT> Batches() const {
        std::vector<UINT> counts;
        for (const DrawRecord& d : device->draws) counts.push_back(d.primitiveCount);
        return counts;
    }
    // The screen x of the first vertex of each quad drawn, in drawing order.
    std::vector<float> QuadLefts() {
        std::vector<float> lefts;
        BYTE* bytes = nullptr;
        font.vertexBuffer->Lock(0, 0, &bytes, D3DLOCK_READONLY);
        auto* v = reinterpret_cast<TextureFont::TextVertex*>(bytes);
        UINT quads = device->draws.empty() ? 0 : device->draws.back().primitiveCount / 2;
        for (UINT q = 0; q < quads; ++q) lefts.push_back(v[q * 6].x);
        font.vertexBuffer->Unlock();
        return lefts;
    }

    RecordingDevice* device = new RecordingDevice();
    TextureFont font{"Arial", 12, TextureFont::kBold};
};

TEST_F(FontTest, TwelvePointArialBoldPacksIntoA256Texture) {
    EXPECT_EQ(font.textureWidth, 256u);
    EXPECT_EQ(font.textureHeight, 256u);
    EXPECT_FLOAT_EQ(font.textScale, 1.0f);
    D3DSURFACE_DESC desc{};
    font.texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, D3DFMT_A4R4G4B4);
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    EXPECT_EQ(font.texture->GetLevelCount(), 1u);
    // 16 pixels high cells (rounded up from the face's ascent and descent), in a few rows.
    float cellHeight = (font.glyphCoords[0][3] - font.glyphCoords[0][1]) * 256.0f;
    EXPECT_GE(cellHeight, 16.0f);
    EXPECT_LE(cellHeight, 20.0f);
    float lastTop = font.glyphCoords[126 - 32][1] * 256.0f;
    EXPECT_GT(lastTop, 0.0f);
    EXPECT_LT(lastTop, 5.0f * (cellHeight + 1.0f));
    // Every cell has a width, cells do not overlap in their row, and texels are
    // transparent or white with alpha.
    for (int c = 33; c < 127; ++c) {
        const float* cell = font.glyphCoords[c - 32];
        EXPECT_GT(cell[2], cell[0]) << c;
        const float* previous = font.glyphCoords[c - 33];
        if (cell[1] == previous[1]) {
            EXPECT_GE(cell[0] * 256.0f, previous[2] * 256.0f + 1.0f - 1e-3f) << c;
        }
    }
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(font.texture->LockRect(0, &locked, nullptr, 0), S_OK);
    int visible = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            WORD t = reinterpret_cast<const WORD*>(static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch)[x];
            EXPECT_TRUE(t == 0 || (t & 0x0FFF) == 0x0FFF) << x << "," << y;
            visible += t != 0;
        }
    font.texture->UnlockRect(0);
    EXPECT_GT(visible, 500);
}

TEST_F(FontTest, OneHundredTwentyCharactersDrawInBatchesOfFifty) {
    std::string text(120, 'W');
    EXPECT_EQ(font.DrawString(10.0f, 10.0f, 0xFFFFFF00, text.c_str(), 0), S_OK);
    EXPECT_EQ(Batches(), (std::vector<UINT>{100, 100, 40}));
    for (const DrawRecord& d : device->draws) {
        EXPECT_EQ(d.fvf, TextureFont::kVertexFormat);
        EXPECT_EQ(d.alphaBlend, 1u);
        EXPECT_EQ(d.zEnable, 0u);
    }
    // The caller's states come back.
    DWORD blend = 1, z = 0;
    device->GetRenderState(D3DRS_ALPHABLENDENABLE, &blend);
    device->GetRenderState(D3DRS_ZENABLE, &z);
    EXPECT_EQ(blend, 0u);
    EXPECT_EQ(z, 1u);
}

TEST_F(FontTest, SpacesAdvanceUmlautsAreSkippedAndNewlinesReturn) {
    const float space = (font.glyphCoords[0][2] - font.glyphCoords[0][0]) * 256.0f;
    const float a = (font.glyphCoords['A' - 32][2] - font.glyphCoords['A' - 32][0]) * 256.0f;
    font.DrawString(100.0f, 20.0f, 0xFFFFFFFF, "A B", 0);
    std::vector<float> lefts = QuadLefts();
    ASSERT_EQ(lefts.size(), 2u);
    EXPECT_FLOAT_EQ(lefts[0], 99.5f);  // shifted half a pixel so texels meet pixels
    EXPECT_FLOAT_EQ(lefts[1], 99.5f + a + space);

    device->ClearLog();
    font.DrawString(100.0f, 20.0f, 0xFFFFFFFF, "A\xE4" "B", 0);  // the umlaut neither draws nor advances
    lefts = QuadLefts();
    ASSERT_EQ(lefts.size(), 2u);
    EXPECT_FLOAT_EQ(lefts[1], 99.5f + a);

    device->ClearLog();
    font.DrawString(100.0f, 20.0f, 0xFFFFFFFF, "A\nA", 0);
    lefts = QuadLefts();
    ASSERT_EQ(lefts.size(), 2u);
    EXPECT_FLOAT_EQ(lefts[1], lefts[0]);
}

TEST(FontWithoutDevice, DrawsNothing) {
    TextureFont font("Arial", 12, 1);
    EXPECT_EQ(font.DrawString(0, 0, 0xFFFFFFFF, "x", 0), E_FAIL);
}

TEST(FontOnASmallDevice, HalfResolutionGlyphsDrawAtFullSize) {
    auto* device = new RecordingDevice();
    device->maxTextureWidth = 128;
    TextureFont font("Arial", 12, 1);
    ASSERT_EQ(font.CreateGlyphTexture(device), S_OK);
    EXPECT_EQ(font.textureWidth, 128u);
    EXPECT_FLOAT_EQ(font.textScale, 0.5f);
    float height = (font.glyphCoords[0][3] - font.glyphCoords[0][1]) * 128.0f / font.textScale;
    EXPECT_GE(height, 14.0f);
    EXPECT_LE(height, 22.0f);
    font.ReleaseGlyphTexture();
    device->Release();
}

// In German the read-out font is the one the original made, texel for texel:
// the checksums were taken from the font before it learnt other scripts.
TEST(FontInGerman, AtlasAndDrawnTextsAreTheOriginals) {
    ASSERT_EQ(GetACP(), 1252u);
    struct AtlasCase {
        const char* name;
        float sizeScale;
        DWORD maxTextureWidth;
        std::uint64_t checksum;
    } atlases[] = {
        {"12 point bold", 1.0f, 2048, 0x5bb2a31c03b04839},
        {"read-outs of a larger window", 1.5f, 2048, 0x17601b3927dbe495},
        {"a device of small textures", 1.0f, 128, 0x92394947c7efcf19},
    };
    for (const AtlasCase& c : atlases) {
        SCOPED_TRACE(c.name);
        auto* device = new RecordingDevice();
        device->maxTextureWidth = c.maxTextureWidth;
        TextureFont font("Arial", 12, TextureFont::kBold);
        font.sizeScale = c.sizeScale;
        ASSERT_EQ(font.CreateGlyphTexture(device), S_OK);
        EXPECT_EQ(AtlasChecksum(font), c.checksum) << std::hex << AtlasChecksum(font);
        font.ReleaseGlyphTexture();
        device->Release();
    }

    struct TextCase {
        const char* name;
        const char* text;
        float width;
        std::uint64_t checksum;  // of the quads drawn
    } texts[] = {
        {"a read-out", "Runde 2/3  Zeit: 01:23.45", 185.0f, 0x9d61387325437027},
        {"Windows-1252 umlauts are skipped", "Gr\xFC\xDF" "e, \x80 5 \xE4\xF6\xFC", 52.0f, 0xb2f8e370f0fe074e},
        {"two lines", "Bestzeit\n00:59.99", 63.0f, 0x88ad902314b25665},
    };
    auto* device = new RecordingDevice();
    TextureFont font("Arial", 12, TextureFont::kBold);
    ASSERT_EQ(font.CreateGlyphTexture(device), S_OK);
    ASSERT_EQ(font.CreateDrawObjects(), S_OK);
    for (const TextCase& c : texts) {
        SCOPED_TRACE(c.name);
        device->ClearLog();
        ASSERT_EQ(font.DrawString(10.0f, 20.0f, 0xFFFFFF00, c.text, 0), S_OK);
        ASSERT_EQ(device->draws.size(), 1u);
        BYTE* bytes = nullptr;
        font.vertexBuffer->Lock(0, 0, &bytes, D3DLOCK_READONLY);
        std::uint64_t checksum = Fnv1a(bytes, device->draws[0].primitiveCount * 3 * sizeof(TextureFont::TextVertex));
        font.vertexBuffer->Unlock();
        EXPECT_EQ(checksum, c.checksum) << std::hex << checksum;
        EXPECT_EQ(font.TextWidth(c.text), c.width);
    }
    font.ReleaseDrawObjects();
    font.ReleaseGlyphTexture();
    device->Release();
}

namespace {

// A quad DrawString queued: where on screen, and which texels.
struct Quad {
    float left, right;
    float u0, v0, u1, v1;
};

// The code points of a UTF-8 text that draw a quad (all but the blanks).
std::size_t DrawnLetters(const std::string& text) {
    std::size_t letters = 0;
    for (unsigned char c : text) letters += (c & 0xC0) != 0x80 && c != ' ';
    return letters;
}

}  // namespace

// Texts in UTF-8 (any language but German): every letter the face has, or a
// font standing in for it, joins the atlas the first time it is used.
class FontInUtf8Test : public FontTest {
protected:
    void SetUp() override {
        FontTest::SetUp();
        SetActiveCodePage(CP_UTF8);
    }
    void TearDown() override {
        SetActiveCodePage(1252);
        FontTest::TearDown();
    }
    std::vector<Quad> Quads() {
        std::vector<Quad> quads;
        BYTE* bytes = nullptr;
        font.vertexBuffer->Lock(0, 0, &bytes, D3DLOCK_READONLY);
        auto* v = reinterpret_cast<TextureFont::TextVertex*>(bytes);
        UINT count = device->draws.empty() ? 0 : device->draws.back().primitiveCount / 2;
        for (UINT q = 0; q < count; ++q)
            quads.push_back({v[q * 6 + 1].x, v[q * 6 + 3].x, v[q * 6 + 1].u, v[q * 6 + 1].v, v[q * 6 + 2].u,
                             v[q * 6 + 2].v});
        font.vertexBuffer->Unlock();
        return quads;
    }
    // The texels under the quad's texture rectangle, row by row.
    std::vector<WORD> Texels(const Quad& q) {
        std::vector<WORD> texels;
        D3DLOCKED_RECT locked{};
        if (font.texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY) != S_OK) return texels;
        const float w = float(font.textureWidth), h = float(font.textureHeight);
        for (long y = std::lround(q.v0 * h); y < std::lround(q.v1 * h); ++y)
            for (long x = std::lround(q.u0 * w); x < std::lround(q.u1 * w); ++x)
                texels.push_back(reinterpret_cast<const WORD*>(static_cast<const BYTE*>(locked.pBits) +
                                                               y * locked.Pitch)[x]);
        font.texture->UnlockRect(0);
        return texels;
    }
    int VisibleTexels(const Quad& q) {
        int visible = 0;
        for (WORD t : Texels(q)) visible += (t >> 12) != 0;
        return visible;
    }
    // The face's missing glyph, which no letter should show: U+10FFFD, a
    // private character no font has.
    std::vector<WORD> MissingGlyph() {
        device->ClearLog();
        font.DrawString(0.0f, 0.0f, 0xFFFFFFFF, "\xF4\x8F\xBF\xBD", 0);
        std::vector<Quad> quads = Quads();
        return quads.size() == 1 ? Texels(quads[0]) : std::vector<WORD>();
    }
    // Draws the text at x = 10 and checks what every text must hold: one
    // quad a letter from the font's own texture, each letter of the last
    // batch with texels to show, and TextWidth reaching exactly to the last
    // quad's right edge.
    void DrawAndCheck(const std::string& text) {
        if (missingGlyph.empty()) missingGlyph = MissingGlyph();
        ASSERT_GT(missingGlyph.size(), 10u);
        device->ClearLog();
        ASSERT_EQ(font.DrawString(10.0f, 20.0f, 0xFFFFFFFF, text.c_str(), 0), S_OK);
        UINT triangles = 0;
        for (const DrawRecord& d : device->draws) {
            EXPECT_EQ(d.texture, font.texture);
            triangles += d.primitiveCount;
        }
        EXPECT_EQ(triangles, 2 * DrawnLetters(text));
        std::vector<Quad> quads = Quads();
        ASSERT_FALSE(quads.empty());
        for (std::size_t i = 0; i < quads.size(); ++i) {
            EXPECT_GT(quads[i].right, quads[i].left) << "letter " << i;
            EXPECT_GT(VisibleTexels(quads[i]), 3) << "letter " << i;
            EXPECT_NE(Texels(quads[i]), missingGlyph) << "letter " << i;
        }
        EXPECT_FLOAT_EQ(font.TextWidth(text.c_str()), quads.back().right + 0.5f - 10.0f);
    }
    std::vector<WORD> missingGlyph;
};

TEST_F(FontInUtf8Test, LettersOfAnyScriptAreDrawnAndMeasuredAlike) {
    struct Case {
        const char* name;
        const char* text;
    } cases[] = {
        {"pseudo accents", "[Ŕúñðéñ Ŕéàðý]"},
        {"accented letters", "á é í ó ú ñ ð ŕ ß Ä Ö Ü"},
        {"Cyrillic", "Круг 3 из 5"},
        {"Greek", "Γύρος 2"},
        {"Georgian, from a font standing in for the face", "წრე"},
    };
    const std::uint64_t asciiCells = Fnv1a(font.glyphCoords, sizeof font.glyphCoords);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first use adds the letters, flushing what came before them.
        DrawAndCheck(c.text);
        const std::size_t letters = font.moreGlyphs.size();
        IDirect3DTexture8* texture = font.texture;
        // Later frames find them there: one batch, nothing made again.
        DrawAndCheck(c.text);
        ASSERT_EQ(device->draws.size(), 1u);
        EXPECT_EQ(Quads().size(), DrawnLetters(c.text));
        EXPECT_EQ(device->Count("CreateTexture"), 0u);
        EXPECT_EQ(font.moreGlyphs.size(), letters);
        EXPECT_EQ(font.texture, texture);
    }
    EXPECT_EQ(Fnv1a(font.glyphCoords, sizeof font.glyphCoords), asciiCells) << "the 95 keep their cells";
    EXPECT_EQ(font.textureHeight, 256u);
}

namespace {

// Latin Extended-A, the Greek capitals and the Cyrillic alphabet, 30 letters
// a line: 216 letters, far more than fit beside the 95 in 256 texels square.
std::vector<std::string> ManyLetterLines() {
    std::vector<std::string> lines(1);
    auto add = [&](char32_t c) {
        if (lines.back().size() >= 60) lines.emplace_back();
        lines.back() += char(0xC0 | (c >> 6));
        lines.back() += char(0x80 | (c & 0x3F));
    };
    for (char32_t c = 0x100; c < 0x180; ++c) add(c);
    for (char32_t c = 0x391; c < 0x3AA; ++c)
        if (c != 0x3A2) add(c);
    for (char32_t c = 0x410; c < 0x450; ++c) add(c);
    return lines;
}

}  // namespace

TEST_F(FontInUtf8Test, TheAtlasGrowsDownwardsKeepingItsRows) {
    const std::vector<std::string> lines = ManyLetterLines();
    const float cellPixels = (font.glyphCoords['A' - 32][3] - font.glyphCoords['A' - 32][1]) * 256.0f;
    const float aTop = font.glyphCoords['A' - 32][1] * 256.0f;
    missingGlyph = MissingGlyph();
    const std::size_t before = font.moreGlyphs.size();
    for (const std::string& line : lines) DrawAndCheck(line);
    EXPECT_EQ(font.textureWidth, 256u);
    EXPECT_GT(font.textureHeight, 256u);
    EXPECT_EQ(font.moreGlyphs.size(), before + 128 + 24 + 64);
    const float h = float(font.textureHeight);
    EXPECT_FLOAT_EQ((font.glyphCoords['A' - 32][3] - font.glyphCoords['A' - 32][1]) * h, cellPixels);
    EXPECT_FLOAT_EQ(font.glyphCoords['A' - 32][1] * h, aTop);
    // Every line again, the first letters included: all still there, from
    // the grown texture, and nothing made again.
    for (const std::string& line : lines) {
        DrawAndCheck(line);
        ASSERT_EQ(device->draws.size(), 1u);
        EXPECT_EQ(Quads().size(), DrawnLetters(line));
        EXPECT_EQ(device->Count("CreateTexture"), 0u);
    }
    DrawAndCheck("Runde 1 Ж");
}

TEST_F(FontInUtf8Test, WhereTheTextureCannotGrowTheAtlasStartsAgainForTheText) {
    device->maxTextureWidth = 256;
    missingGlyph = MissingGlyph();
    const std::vector<std::string> lines = ManyLetterLines();
    for (const std::string& line : lines) DrawAndCheck(line);
    EXPECT_EQ(font.textureHeight, 256u);
    EXPECT_LT(font.moreGlyphs.size(), std::size_t(216)) << "the first letters made room";
    DrawAndCheck(lines.front());
    DrawAndCheck("Runde 1");
}

TEST_F(FontInUtf8Test, ReadOutsMeasuredBeforeTheyAreDrawnGetTheirLettersThen) {
    // As the read-outs are placed: measured first, then drawn in one batch.
    const char* text = "Время 1:02,5 Ωμέγα";
    const float width = font.TextWidth(text);
    device->ClearLog();
    ASSERT_EQ(font.DrawString(10.0f, 20.0f, 0xFFFFFFFF, text, 0), S_OK);
    ASSERT_EQ(device->draws.size(), 1u);
    std::vector<Quad> quads = Quads();
    ASSERT_EQ(quads.size(), DrawnLetters(text));
    EXPECT_FLOAT_EQ(width, quads.back().right + 0.5f - 10.0f);
    EXPECT_GT(width, font.TextWidth("1:02,5") + 100.0f);
}

TEST_F(FontInUtf8Test, BackInGermanTheAtlasIsTheOriginalAgain) {
    DrawAndCheck("Круг 3 из 5");
    ASSERT_FALSE(font.moreGlyphs.empty());
    SetActiveCodePage(1252);
    device->ClearLog();
    ASSERT_EQ(font.DrawString(10.0f, 20.0f, 0xFFFFFFFF, "Runde 2", 0), S_OK);
    EXPECT_TRUE(font.moreGlyphs.empty());
    EXPECT_EQ(AtlasChecksum(font), 0x5bb2a31c03b04839u);
    ASSERT_EQ(device->draws.size(), 1u);
    EXPECT_EQ(device->draws[0].texture, font.texture);
}

TEST_F(FontInUtf8Test, MalformedTextsDrawReplacementsAndReadNothingPastTheirEnd) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t quads;  // a U+FFFD for each broken piece, the letters as they are
    } cases[] = {
        {"a sequence cut off by the end", "A\xD0", 2},
        {"a three-byte sequence cut off", "\xE2\x82", 1},
        {"an emoji cut off", "x\xF0\x9F\x98", 2},
        {"continuation bytes alone", "\x80\xBF" "B", 3},
        {"an overlong slash", "\xC0\xAF", 2},
        {"a surrogate", "\xED\xA0\x80", 3},
        {"past U+10FFFF", "\xF4\x90\x80\x80", 4},
        {"bytes UTF-8 never has", "\xFF\xFE", 2},
        {"a lead byte before a letter", "\xC3" "A", 2},
    };
    missingGlyph = MissingGlyph();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // On the heap and exactly as long as the text, so that the address
        // sanitizer sees any read past its end.
        std::vector<char> exact(c.text.begin(), c.text.end());
        exact.push_back('\0');
        device->ClearLog();
        ASSERT_EQ(font.DrawString(10.0f, 20.0f, 0xFFFFFFFF, exact.data(), 0), S_OK);
        device->ClearLog();
        ASSERT_EQ(font.DrawString(10.0f, 20.0f, 0xFFFFFFFF, exact.data(), 0), S_OK);
        std::vector<Quad> quads = Quads();
        ASSERT_EQ(quads.size(), c.quads);
        for (const Quad& q : quads) {
            EXPECT_GT(VisibleTexels(q), 3);
            EXPECT_NE(Texels(q), missingGlyph) << "U+FFFD comes from a font that has it";
        }
        EXPECT_FLOAT_EQ(font.TextWidth(exact.data()), quads.back().right + 0.5f - 10.0f);
    }
    // A C1 control is a control character: nothing drawn, no room taken.
    EXPECT_EQ(font.TextWidth("A\xC2\x85" "B"), font.TextWidth("AB"));
}
