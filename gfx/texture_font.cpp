/*
 * Builds a glyph atlas by drawing text with GDI into a 32-bit DIB section, then turns each pixel's
 * low byte into the alpha of a white A4R4G4B4 Direct3D 8 texture, and draws strings as two
 * screen-space textured triangles per character. CreateGlyphTexture must run before
 * CreateDrawObjects, because the recorded draw state block binds whatever texture exists at that
 * moment; GrowTexture and RestoreOwnAtlas record it again each time they replace the texture.
 * glyphCoords holds the printable ASCII cells and moreGlyphs holds letters added later, both as
 * left, top, right and bottom texture coordinates, while nextX and nextY carry the packing cursor
 * from one fill to the next. DrawString and TextWidth both call PrepareLetters first, so measuring
 * and drawing see the same cells.
 */
#include "gfx/texture_font.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/gdi.h"
#include "platform/port/code_page.h"
#include "platform/shown_texts.h"

TextureFont::TextureFont(const char* name, DWORD heightInPoints, DWORD fontFlags)
    : height(heightInPoints), flags(fontFlags) {
    // Copies at most 79 bytes; strncpy leaves no terminator when the name is that long, hence the
    // explicit one below.
    std::strncpy(faceName, name, sizeof faceName - 1);
    faceName[sizeof faceName - 1] = '\0';
}

TextureFont::~TextureFont() {
    ReleaseDrawObjects();
    ReleaseGlyphTexture();
}

HRESULT TextureFont::CreateGlyphTexture(IDirect3DDevice8* newDevice) {
    // The device is stored before the null check, so RestoreOwnAtlas can hand back the same
    // pointer even when it is null.
    device = newDevice;
    textScale = 1.0f;
    moreGlyphs.clear();
    if (!device) return E_FAIL;
    const float scaledHeight = float(height) * sizeScale;
    // Example: height 16 with sizeScale 1.5 gives 24, which is over 20 but not over 40, so the
    // texture is 512 texels square.
    DWORD size = scaledHeight > 40.0f ? 1024 : scaledHeight > 20.0f ? 512 : 256;
    D3DCAPS8 caps{};
    device->GetDeviceCaps(&caps);
    // Example: a wanted 1024 with a 512 limit gives textScale 0.5; CreateGdiFont then renders the
    // glyphs at half size, and DrawString divides by textScale to restore their on-screen size.
    if (caps.MaxTextureWidth > 0 && size > caps.MaxTextureWidth) {
        textScale = float(caps.MaxTextureWidth) / float(size);
        size = caps.MaxTextureWidth;
    }
    textureWidth = textureHeight = size;

    HRESULT hr = device->CreateTexture(size, size, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, &texture);
    if (FAILED(hr)) return hr;

    BITMAPINFO info;
    std::memset(&info, 0, sizeof info);
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = LONG(size);
    // A negative height makes the DIB top-down, so bits[ty * width + tx] walks rows in the same
    // order as the texture.
    info.bmiHeader.biHeight = -LONG(size);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    DWORD* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
    SetMapMode(dc, MM_TEXT);

    HFONT font = CreateGdiFont(dc);
    if (!font || !bitmap || !bits) {
        // Nothing was drawn; the texture stays empty and the glyph table unfilled.
        if (font) DeleteObject(font);
        if (bitmap) DeleteObject(bitmap);
        DeleteDC(dc);
        return E_FAIL;
    }

    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    HGDIOBJ oldFont = SelectObject(dc, font);
    SetTextColor(dc, RGB(255, 255, 255));
    // White ink on black makes each colour byte equal to the glyph's coverage, which the copy loop
    // below reads as alpha.
    SetBkColor(dc, 0x00000000);
    SetTextAlign(dc, TA_TOP);

    DWORD x = 0, y = 0;
    // The 95 printable characters 32..126, each stored at glyphCoords[c - 32].
    for (int c = 32; c < 127; ++c) {
        char text[2] = {char(c), '\0'};
        SIZE extent{};
        GetTextExtentPoint32A(dc, text, 1, &extent);
        // Wraps to a new row when the glyph plus its one-texel gap would cross the right edge,
        // stepping down by this glyph's height plus one.
        if (x + DWORD(extent.cx) + 1 > textureWidth) {
            x = 0;
            y += DWORD(extent.cy) + 1;
        }
        ExtTextOutA(dc, int(x), int(y), ETO_OPAQUE, nullptr, text, 1, nullptr);
        float* cell = glyphCoords[c - 32];
        cell[0] = float(x) / float(textureWidth);
        cell[1] = float(y) / float(textureHeight);
        cell[2] = float(x + DWORD(extent.cx)) / float(textureWidth);
        cell[3] = float(y + DWORD(extent.cy)) / float(textureHeight);
        x += DWORD(extent.cx) + 1;
    }
    // The cursor is kept so PlaceGlyphs can continue packing right after the last ASCII cell.
    nextX = x;
    nextY = y;

    D3DLOCKED_RECT locked{};
    if (SUCCEEDED(texture->LockRect(0, &locked, nullptr, 0))) {
        auto* row = static_cast<BYTE*>(locked.pBits);
        for (DWORD ty = 0; ty < textureHeight; ++ty) {
            auto* texel = reinterpret_cast<WORD*>(row);
            for (DWORD tx = 0; tx < textureWidth; ++tx) {
                // Example: a low byte of 0xB7 shifts to 0xB, giving texel 0xBFFF, which is white
                // at 11/15 alpha; the vertex colour then tints it through MODULATE. Zero coverage
                // stays fully transparent.
                BYTE alpha = BYTE((bits[ty * textureWidth + tx] & 0xFF) >> 4);
                texel[tx] = alpha > 0 ? WORD((alpha << 12) | 0x0FFF) : WORD(0);
            }
            // Pitch can exceed width * 2, so rows advance by Pitch rather than by the width.
            row += locked.Pitch;
        }
        texture->UnlockRect(0);
    }

    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteObject(font);
    DeleteDC(dc);
    return S_OK;
}

HFONT TextureFont::CreateGdiFont(HDC dc) const {
    // Converts points to pixels as height * dpi / 72; the negative value asks GDI for character
    // height rather than cell height. Example: 12 pt at 96 dpi with both scales at 1 gives -16.
    int pixelHeight = -MulDiv(int(height), int(float(GetDeviceCaps(dc, LOGPIXELSY)) * textScale * sizeScale), 72);
    return CreateFontA(pixelHeight, 0, 0, 0, (flags & kBold) ? FW_BOLD : FW_NORMAL, (flags & kItalic) ? TRUE : FALSE,
                       FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                       VARIABLE_PITCH, faceName);
}

HRESULT TextureFont::CreateDrawObjects() {
    if (!device) return E_FAIL;
    HRESULT hr = device->CreateVertexBuffer(kMaxVertices * sizeof(TextVertex), D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC,
                                            0, D3DPOOL_DEFAULT, &vertexBuffer);
    if (FAILED(hr)) return hr;
    // Both blocks record the same states: savedStateBlock is later refilled with the caller's
    // current values by CaptureStateBlock, and drawStateBlock applies the font's.
    for (DWORD* block : {&savedStateBlock, &drawStateBlock}) RecordDrawState(block);
    return S_OK;
}

void TextureFont::RecordDrawState(DWORD* block) {
    device->BeginStateBlock();
    device->SetTexture(0, texture);
    device->SetRenderState(D3DRS_ZENABLE, (flags & kDepthTest) ? TRUE : FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHAREF, 0x08);
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    device->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    device->SetRenderState(D3DRS_CLIPPING, TRUE);
    device->SetRenderState(D3DRS_EDGEANTIALIAS, FALSE);
    device->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
    device->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_DISABLE);
    device->SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_FOGENABLE, FALSE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
    device->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_NONE);
    device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    // EndStateBlock writes the new handle into *block.
    device->EndStateBlock(block);
}

HRESULT TextureFont::ReleaseDrawObjects() {
    SafeRelease(vertexBuffer);
    if (device) {
        if (savedStateBlock) device->DeleteStateBlock(savedStateBlock);
        if (drawStateBlock) device->DeleteStateBlock(drawStateBlock);
    }
    // Zeroed so a second call, such as the destructor's after an explicit release, deletes nothing
    // twice.
    savedStateBlock = 0;
    drawStateBlock = 0;
    return S_OK;
}

HRESULT TextureFont::ReleaseGlyphTexture() {
    SafeRelease(texture);
    moreGlyphs.clear();
    // The device is dropped here, so ReleaseDrawObjects must run first or its state blocks are
    // never deleted; the destructor keeps that order.
    device = nullptr;
    return S_OK;
}

float TextureFont::TextWidth(const char* text) {
    PrepareLetters(text);
    float widest = 0.0f, x = 0.0f;
    for (const char* p = text; p && *p; ++p) {
        // The newline itself yields no cell, since CellAt returns null below 32. Example: for
        // "ab\nc" the result is the wider of "ab" and "c".
        if (*p == '\n') x = 0.0f;
        const float* cell = CellAt(&p);
        if (!cell) continue;  // as DrawString: nothing drawn, no room taken
        // Texel width divided by textScale gives the same on-screen width DrawString uses.
        x += (cell[2] - cell[0]) * float(textureWidth) / textScale;
        widest = std::max(widest, x);
    }
    return widest;
}

HRESULT TextureFont::DrawString(float x, float y, DWORD color, const char* text, DWORD drawFlags) {
    NoteShownText(text);
    // Without its texture or drawing objects the font draws nothing.
    if (!device) return E_FAIL;
    if (!texture || !vertexBuffer || !text) return E_FAIL;

    // Before any state is taken: a new letter may give the atlas a new texture.
    PrepareLetters(text);

    // The caller's state is captured before the font's is applied; every return after this point
    // reapplies savedStateBlock.
    device->CaptureStateBlock(savedStateBlock);
    device->ApplyStateBlock(drawStateBlock);
    device->SetVertexShader(kVertexFormat);
    device->SetPixelShader(0);
    device->SetStreamSource(0, vertexBuffer, sizeof(TextVertex));
    // Overrides the point filtering recorded in drawStateBlock; the captured block restores the
    // caller's filters afterwards.
    if (drawFlags & kFilterLinear) {
        device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
        device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    }

    const float startX = x;
    TextVertex* vertices = nullptr;
    // Offset and size 0 lock the whole buffer; DISCARD hands back fresh memory instead of waiting
    // for the GPU.
    if (FAILED(vertexBuffer->Lock(0, 0, reinterpret_cast<BYTE**>(&vertices), D3DLOCK_DISCARD))) {
        device->ApplyStateBlock(savedStateBlock);
        return E_FAIL;
    }
    DWORD triangles = 0;
    for (const char* p = text; *p; ++p) {
        const char c = *p;
        if (c == '\n') {
            x = startX;
            // Lines advance by the height of the space's cell, index 0.
            y += (glyphCoords[0][3] - glyphCoords[0][1]) * float(textureHeight);
            continue;
        }
        const float* cell = CellAt(&p);
        if (!cell) continue;
        float w = (cell[2] - cell[0]) * float(textureWidth) / textScale;
        float h = (cell[3] - cell[1]) * float(textureHeight) / textScale;
        // A space only advances x and adds no quad.
        if (c != ' ') {
            // The half-pixel shift lines texel centres up with pixel centres under Direct3D 8
            // rasterisation.
            const float left = x - 0.5f, top = y - 0.5f, right = x + w - 0.5f, bottom = y + h - 0.5f;
            TextVertex* v = vertices + triangles * 3;
            // Two triangles, left-bottom/left-top/right-bottom and
            // right-top/right-bottom/left-top; rhw 1 marks pretransformed screen coordinates.
            v[0] = {left, bottom, 0.9f, 1.0f, color, cell[0], cell[3]};
            v[1] = {left, top, 0.9f, 1.0f, color, cell[0], cell[1]};
            v[2] = {right, bottom, 0.9f, 1.0f, color, cell[2], cell[3]};
            v[3] = {right, top, 0.9f, 1.0f, color, cell[2], cell[1]};
            v[4] = {right, bottom, 0.9f, 1.0f, color, cell[2], cell[3]};
            v[5] = {left, top, 0.9f, 1.0f, color, cell[0], cell[1]};
            triangles += 2;
            // Flushes once fewer than six vertex slots remain. Example: with 300 slots, the 50th
            // character brings the count to 300, which exceeds 294, so 100 triangles are drawn and
            // the buffer is relocked empty.
            if (triangles * 3 > kMaxVertices - 6) {
                vertexBuffer->Unlock();
                device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, triangles);
                vertices = nullptr;
                if (FAILED(vertexBuffer->Lock(0, 0, reinterpret_cast<BYTE**>(&vertices), D3DLOCK_DISCARD))) {
                    device->ApplyStateBlock(savedStateBlock);
                    return E_FAIL;
                }
                triangles = 0;
            }
        }
        x += w;
    }
    vertexBuffer->Unlock();
    // Draws the last partial batch, if it has any triangles.
    if (triangles > 0) device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, triangles);
    device->ApplyStateBlock(savedStateBlock);
    return S_OK;
}

const float* TextureFont::CellAt(const char** at) const {
    // Through signed char, bytes from 128 up become negative, so only 32..127 index glyphCoords
    // directly.
    const signed char c = static_cast<signed char>(**at);
    if (c >= 32) return glyphCoords[c - 32];
    // Control characters draw nothing, nor does any byte from 128 on in
    // Windows-1252; in UTF-8 such a byte starts a letter.
    if (c >= 0 || GetACP() != CP_UTF8) return nullptr;
    const char* p = *at;
    // Reads at most four bytes, the longest UTF-8 sequence, and never past the terminator.
    const char32_t letter = NextCharacter(&p, p + strnlen(p, 4));
    *at = p - 1;  // on its last byte, which the caller's loop steps past
    if (letter < 0xA0) return nullptr;  // the C1 controls, as those below 32
    // A letter that PrepareLetters never added has no entry and draws nothing.
    const auto it = moreGlyphs.find(letter);
    return it != moreGlyphs.end() ? it->second.data() : nullptr;
}

void TextureFont::PrepareLetters(const char* text) {
    if (GetACP() != CP_UTF8) {
        // Outside UTF-8 the added letters are dropped by rebuilding the ASCII-only atlas.
        if (!moreGlyphs.empty()) RestoreOwnAtlas();
        return;
    }
    // Only a byte of 128 or above can be a letter the atlas lacks, so pure ASCII text skips the
    // work.
    if (text && std::any_of(text, text + std::strlen(text), [](char c) { return static_cast<signed char>(c) < 0; }))
        AddGlyphs(text);
}

bool TextureFont::AddGlyphs(const char* text) {
    // Without a texture there is nothing to pack into.
    if (!device || !texture || GetACP() != CP_UTF8) return false;
    return PlaceGlyphs(text, true);
}

// Renders the letters of `text` the atlas lacks into the free room below
// its rows, growing the texture for them; when it can grow no more the atlas
// starts again from its own 95, once. Every letter asked for gets a cell, an
// empty one where it found no room, so that no frame asks again. True when
// the texture was replaced.
bool TextureFont::PlaceGlyphs(const char* text, bool mayStartAgain) {
    struct Letter {
        char32_t codePoint;
        // The letter's own encoded bytes, which are what GDI measures and draws.
        std::string bytes;
        DWORD x = 0, y = 0, width = 0, height = 0;
        bool placed = false;
    };
    std::vector<Letter> letters;
    const char* const end = text + std::strlen(text);
    for (const char* p = text; p < end;) {
        const char* start = p;
        const char32_t c = NextCharacter(&p, end);
        // Skips controls and any letter that already has a cell, including an empty cell left by
        // an earlier failure.
        if (c < 0xA0 || moreGlyphs.count(c)) continue;
        // De-duplicates, so a text such as "ää" yields one Letter.
        if (std::none_of(letters.begin(), letters.end(), [c](const Letter& l) { return l.codePoint == c; }))
            letters.push_back(Letter{c, std::string(start, p)});
    }
    if (letters.empty()) return false;

    HDC dc = CreateCompatibleDC(nullptr);
    SetMapMode(dc, MM_TEXT);
    HFONT font = CreateGdiFont(dc);
    HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
    auto closeFont = [&] {
        if (oldFont) SelectObject(dc, oldFont);
        if (font) DeleteObject(font);
        DeleteDC(dc);
    };

    // Places as the atlas's own rows go: a texel between cells and rows.
    D3DCAPS8 caps{};
    device->GetDeviceCaps(&caps);
    // The height cap is the smallest of the device limit (4096 when none is reported), 4096, and
    // eight times the width. Example: width 256 gives 2048.
    const DWORD tallest = std::min<DWORD>(caps.MaxTextureHeight > 0 ? caps.MaxTextureHeight : 4096,
                                          std::min<DWORD>(4096, textureWidth * 8));
    SIZE cellSize{};
    // An empty string's extent yields the font's line height; clamping to at least 1 keeps the
    // strip at least one row tall.
    if (font) GetTextExtentPoint32A(dc, "", 0, &cellSize);
    const DWORD cellHeight = DWORD(std::max<LONG>(cellSize.cy, 1));
    DWORD x = nextX, y = nextY, needed = textureHeight;
    bool full = false;
    for (Letter& l : letters) {
        if (full || !font) break;
        SIZE extent{};
        GetTextExtentPoint32A(dc, l.bytes.c_str(), int(l.bytes.size()), &extent);
        l.width = DWORD(std::max<LONG>(extent.cx, 0));
        l.height = DWORD(std::max<LONG>(extent.cy, 0));
        // A glyph wider than the texture stays unplaced and later gets an empty cell.
        if (l.width + 1 > textureWidth) continue;
        if (x + l.width + 1 > textureWidth) {
            x = 0;
            y += l.height + 1;
        }
        while (needed < y + l.height && needed * 2 <= tallest) needed *= 2;
        if (y + l.height > needed) {
            full = true;
            break;
        }
        l.x = x;
        l.y = y;
        l.placed = true;
        x += l.width + 1;
    }
    // Restarts once from a fresh ASCII atlas, which clears moreGlyphs, so the second pass packs
    // only this text's letters; passing false stops any further restart.
    if (full && mayStartAgain) {
        closeFont();
        RestoreOwnAtlas();
        PlaceGlyphs(text, false);
        return true;
    }
    // When growth fails, room is false: nothing is drawn, every letter gets an empty cell, and the
    // cursor stays where it was.
    const bool replaced = needed > textureHeight && GrowTexture(needed);
    const bool room = needed == textureHeight;

    // Each letter is rendered into a strip as tall as a cell, at its place
    // across, and the strip's rows copied into its row of the atlas: the cell
    // itself, and what reaches out of it where the neighbours leave room.
    D3DLOCKED_RECT locked{};
    BITMAPINFO info;
    std::memset(&info, 0, sizeof info);
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = LONG(textureWidth);
    info.bmiHeader.biHeight = -LONG(cellHeight);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    DWORD* bits = nullptr;
    // The strip is as wide as the texture and one line tall, so each letter is drawn at its own x.
    HBITMAP strip = room && font ? CreateDIBSection(dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits),
                                                    nullptr, 0)
                                 : nullptr;
    // Drawing needs the strip, its bits and a locked texture together.
    const bool drawing = strip && bits && SUCCEEDED(texture->LockRect(0, &locked, nullptr, 0));
    HGDIOBJ oldBitmap = strip ? SelectObject(dc, strip) : nullptr;
    if (drawing) {
        SetTextColor(dc, RGB(255, 255, 255));
        SetBkColor(dc, 0x00000000);
        SetTextAlign(dc, TA_TOP);
    }
    for (Letter& l : letters) {
        // operator[] creates the entry whether or not the letter is drawn, so no later call asks
        // for it again.
        std::array<float, 4>& cell = moreGlyphs[l.codePoint];
        cell = {0.0f, 0.0f, 0.0f, 0.0f};
        if (!drawing || !l.placed) continue;
        // Cleared for each letter, so earlier letters' ink never reaches this copy.
        std::fill(bits, bits + std::size_t(textureWidth) * cellHeight, 0u);
        ExtTextOutA(dc, int(l.x), 0, ETO_OPAQUE, nullptr, l.bytes.c_str(), UINT(l.bytes.size()), nullptr);
        // Rows are clipped to the bottom of the texture.
        for (DWORD row = 0; row < std::min(cellHeight, textureHeight - l.y); ++row) {
            auto* texel = reinterpret_cast<WORD*>(static_cast<BYTE*>(locked.pBits) + (l.y + row) * locked.Pitch);
            for (DWORD column = 0; column < textureWidth; ++column) {
                const WORD alpha = WORD((bits[row * textureWidth + column] & 0xFF) >> 4);
                const WORD value = alpha > 0 ? WORD((alpha << 12) | 0x0FFF) : WORD(0);
                const bool inCell = column >= l.x && column < l.x + l.width;
                // Inside its own cell the letter overwrites; outside it can only raise alpha, so
                // overhangs such as italic tails stay without erasing neighbours.
                if (inCell || value > texel[column]) texel[column] = value;
            }
        }
        // Normalised by the current textureHeight, which already reflects any growth.
        cell = {float(l.x) / float(textureWidth), float(l.y) / float(textureHeight),
                float(l.x + l.width) / float(textureWidth), float(l.y + l.height) / float(textureHeight)};
    }
    if (drawing) {
        texture->UnlockRect(0);
        // The cursor advances only when letters were drawn.
        nextX = x;
        nextY = y;
    }
    if (oldBitmap) SelectObject(dc, oldBitmap);
    if (strip) DeleteObject(strip);
    closeFont();
    return replaced;
}

// The atlas made taller: its rows stay where they are, and the cells'
// heights in texture coordinates shrink by the same power of two.
bool TextureFont::GrowTexture(DWORD newHeight) {
    IDirect3DTexture8* grown = nullptr;
    // Width stays the same; only height grows.
    if (FAILED(device->CreateTexture(textureWidth, newHeight, 1, 0, D3DFMT_A4R4G4B4, D3DPOOL_MANAGED, &grown)))
        return false;
    D3DLOCKED_RECT from{}, to{};
    if (FAILED(texture->LockRect(0, &from, nullptr, D3DLOCK_READONLY))) {
        grown->Release();
        return false;
    }
    if (FAILED(grown->LockRect(0, &to, nullptr, 0))) {
        texture->UnlockRect(0);
        grown->Release();
        return false;
    }
    // Existing rows are copied as they are, and the new rows below start transparent.
    for (DWORD y = 0; y < newHeight; ++y) {
        BYTE* row = static_cast<BYTE*>(to.pBits) + y * to.Pitch;
        if (y < textureHeight)
            std::memcpy(row, static_cast<const BYTE*>(from.pBits) + y * from.Pitch, textureWidth * sizeof(WORD));
        else
            std::memset(row, 0, textureWidth * sizeof(WORD));
    }
    grown->UnlockRect(0);
    texture->UnlockRect(0);
    // Example: growing from 256 to 512 gives 0.5, so v 0.5 becomes 0.25, the same texel row.
    const float shrink = float(textureHeight) / float(newHeight);
    for (auto& cell : glyphCoords) {
        cell[1] *= shrink;
        cell[3] *= shrink;
    }
    for (auto& entry : moreGlyphs) {
        entry.second[1] *= shrink;
        entry.second[3] *= shrink;
    }
    texture->Release();
    texture = grown;
    textureHeight = newHeight;
    // The draw block holds the old texture pointer, so it is recorded again.
    if (drawStateBlock) {
        device->DeleteStateBlock(drawStateBlock);
        RecordDrawState(&drawStateBlock);
    }
    return true;
}

// The original's atlas again, for Windows-1252 or to make room.
void TextureFont::RestoreOwnAtlas() {
    // Kept because CreateGlyphTexture resets device to whatever it is given.
    IDirect3DDevice8* own = device;
    SafeRelease(texture);
    // Rebuilds the ASCII cells and resets textScale, moreGlyphs and the packing cursor; the result
    // is not checked.
    CreateGlyphTexture(own);
    // The new texture needs a newly recorded draw block, as in GrowTexture.
    if (drawStateBlock && device) {
        device->DeleteStateBlock(drawStateBlock);
        RecordDrawState(&drawStateBlock);
    }
}
