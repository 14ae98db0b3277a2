// The read-out font: the 95 printable characters rendered once into a small
// alpha texture, text drawn as screen-space quads with alpha blending.
//
// Texts are in the windows' code page. In Windows-1252 (German) the font is
// the original's: those 95 characters and nothing else, every byte from 128
// on skipped. In UTF-8 any other letter a text uses joins the atlas the first
// time it is drawn or measured, below the others, the texture growing
// downwards when they fill it; back in Windows-1252 the atlas is made again
// as the original's.
#pragma once

#include <array>
#include <unordered_map>

#include "platform/d3d8.h"
#include "platform/gdi.h"

class TextureFont {
public:
    TextureFont(const char* faceName, DWORD height, DWORD flags);
    ~TextureFont();
    TextureFont(const TextureFont&) = delete;
    TextureFont& operator=(const TextureFont&) = delete;

    HRESULT CreateGlyphTexture(IDirect3DDevice8* device);
    HRESULT CreateDrawObjects();
    HRESULT ReleaseDrawObjects();
    HRESULT ReleaseGlyphTexture();
    HRESULT DrawString(float x, float y, DWORD color, const char* text, DWORD drawFlags);
    // The width DrawString gives the longest line of text, in pixels: the
    // same letters, so it adds those the atlas lacks as DrawString would.
    float TextWidth(const char* text);

    static constexpr DWORD kBold = 1, kItalic = 2, kDepthTest = 4;
    static constexpr DWORD kFilterLinear = 4;  // draw flag: linear filtering
    static constexpr UINT kMaxVertices = 300;  // 50 characters
    static constexpr DWORD kVertexFormat = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

    struct TextVertex {
        float x, y, z, rhw;
        D3DCOLOR color;
        float u, v;
    };

    char faceName[80];
    DWORD height;
    DWORD flags;
    IDirect3DDevice8* device = nullptr;
    IDirect3DTexture8* texture = nullptr;
    IDirect3DVertexBuffer8* vertexBuffer = nullptr;
    DWORD textureWidth = 0;
    DWORD textureHeight = 0;
    float textScale = 1.0f;
    // The glyphs are rendered this much larger than `height` says (the
    // read-outs of a larger screen); 1 renders them at their own size.
    float sizeScale = 1.0f;
    float glyphCoords[96][4] = {};
    // The letters beyond 32..126 that texts in UTF-8 have used, by code point,
    // as glyphCoords; never any in Windows-1252.
    std::unordered_map<char32_t, std::array<float, 4>> moreGlyphs;
    DWORD nextX = 0, nextY = 0;  // where the atlas's next letter goes, in texels
    DWORD savedStateBlock = 0;
    DWORD drawStateBlock = 0;

private:
    HFONT CreateGdiFont(HDC dc) const;
    void RecordDrawState(DWORD* block);
    // The cell of the letter at `*at`, left on its last byte; none for what
    // draws nothing (or a letter the atlas has no cell for).
    const float* CellAt(const char** at) const;
    // The letters of `text` the atlas lacks join it (in UTF-8); in
    // Windows-1252 the atlas is the original's again.
    void PrepareLetters(const char* text);
    bool AddGlyphs(const char* text);
    bool PlaceGlyphs(const char* text, bool mayStartAgain);
    bool GrowTexture(DWORD height);
    void RestoreOwnAtlas();
};
