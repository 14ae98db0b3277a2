/*
 * Tests D3DXCreateTextMeshA through the fixture's device and a memory DC that holds an Arial font
 * selected in SetUp. Make builds a mesh from a text and copies its positions, normals and
 * triangles into a TextMesh. IsFront, Covered and Bounds then pick out front triangles, test
 * whether a point lies on the front, and take the mesh's box, while GetGlyphOutlineEm supplies
 * each letter's outline and advance in ems to check against. The cases check closure and winding,
 * open counters, em-scaled bounds, curve tolerance, screen winding under a camera, blank advances
 * and metrics, fixed checksums, UTF-8 decoding under a switched code page, and failing arguments
 * with their debug lines. Every helper draws on dc, so SetUp must run first, and TearDown puts the
 * DC's previous object back before the font is deleted.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "platform/port/code_page.h"
#include "tests/util3d/util3d_fixture.h"

namespace {

using namespace util3d_test;

struct Vec3 {
    double x, y, z;
};
Vec3 Sub(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
// The cross product's length is twice the triangle's area, which the closure test uses to skip
// triangles that have no usable direction.
Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Positions and normals are parallel arrays indexed by vertex number, and each face holds three of
// those indices. When mesh creation fails, everything stays empty and fvf stays 0.
struct TextMesh {
    std::vector<Vec3> positions, normals;
    std::vector<std::array<DWORD, 3>> faces;
    DWORD fvf = 0;
};

// The font of the title and credits: a LOGFONT all zero but for height 1,
// strike-out 10 and the face name.
class TextMeshTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        // A memory DC compatible with the screen, so glyph outlines can be read without any
        // window.
        dc = CreateCompatibleDC(nullptr);
        LOGFONTA lf;
        std::memset(&lf, 0, sizeof lf);
        lf.lfHeight = 1;
        lf.lfStrikeOut = 10;
        std::strcpy(lf.lfFaceName, "Arial");
        font = CreateFontIndirectA(&lf);
        ASSERT_NE(font, nullptr);
        // previous is kept so that TearDown can reselect it before deleting the font, and so the
        // default-font error case can borrow it.
        previous = SelectObject(dc, font);
    }
    void TearDown() override {
        SelectObject(dc, previous);
        DeleteObject(font);
        DeleteDC(dc);
        DeviceTest::TearDown();
    }

    // A failed call is recorded by EXPECT but does not stop the test; the empty TextMesh it
    // returns is caught by the callers' checks on faces. The mesh is released once read, so the
    // result holds only copies.
    TextMesh Make(const char* text, float deviation = 0.001f, float extrusion = 0.4f) {
        TextMesh out;
        ID3DXMesh* mesh = nullptr;
        HRESULT hr = D3DXCreateTextMeshA(device, dc, text, deviation, extrusion, &mesh, nullptr, nullptr);
        EXPECT_EQ(hr, S_OK) << text;
        if (!mesh) return out;
        MeshData data;
        ReadMeshData(mesh, &data);
        out.fvf = mesh->GetFVF();
        mesh->Release();
        for (std::size_t v = 0; v < VertexCount(data); ++v) {
            VertexView view = VertexAt(data, v);
            out.positions.push_back({view.pos[0], view.pos[1], view.pos[2]});
            out.normals.push_back({view.normal[0], view.normal[1], view.normal[2]});
        }
        // One face is taken for each attribute entry, and three consecutive indices are read for
        // each.
        for (std::size_t f = 0; f < data.attributes.size(); ++f)
            out.faces.push_back({data.indices[f * 3], data.indices[f * 3 + 1], data.indices[f * 3 + 2]});
        return out;
    }

    HDC dc = nullptr;
    HFONT font = nullptr;
    HGDIOBJ previous = nullptr;
};

// Front faces: at z = 0 with the normal (0, 0, -1).
bool IsFront(const TextMesh& m, const std::array<DWORD, 3>& f) {
    // The comparisons are exact, so a triangle with any rounded z or normal component is not
    // treated as front.
    for (DWORD v : f)
        if (m.positions[v].z != 0.0 || m.normals[v].z != -1.0) return false;
    return true;
}

// This is an edge-function test: d1 to d3 are the cross products of each edge with the vector to
// the point, and all of one sign means inside whatever the winding. Points on an edge count as
// covered. Example: for triangle (0,0),(1,0),(0,1) and point (0.25,0.25), d1 = 0.25, d2 = -0.25 +
// 0.75 = 0.5 and d3 = 0.25, all positive, so it is covered.
bool Covered(const TextMesh& m, double x, double y) {
    for (const auto& f : m.faces) {
        if (!IsFront(m, f)) continue;
        const Vec3 &a = m.positions[f[0]], &b = m.positions[f[1]], &c = m.positions[f[2]];
        double d1 = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
        double d2 = (c.x - b.x) * (y - b.y) - (c.y - b.y) * (x - b.x);
        double d3 = (a.x - c.x) * (y - c.y) - (a.y - c.y) * (x - c.x);
        if ((d1 <= 0 && d2 <= 0 && d3 <= 0) || (d1 >= 0 && d2 >= 0 && d3 >= 0)) return true;
    }
    return false;
}

struct Box {
    // The box starts inverted at ±1e9, so the first point sets both corners; a mesh with no
    // positions returns the inverted box.
    Vec3 min{1e9, 1e9, 1e9}, max{-1e9, -1e9, -1e9};
};
Box Bounds(const TextMesh& m) {
    Box b;
    for (const Vec3& p : m.positions) {
        b.min = {std::min(b.min.x, p.x), std::min(b.min.y, p.y), std::min(b.min.z, p.z)};
        b.max = {std::max(b.max.x, p.x), std::max(b.max.y, p.y), std::max(b.max.z, p.z)};
    }
    return b;
}

TEST_F(TextMeshTest, MeshesAreClosedWithOutwardNormalsAndClockwiseFronts) {
    for (const char* text : {"Tarvik", "3D", "a", "D", "R", "e", "This was: Tarvik"}) {
        SCOPED_TRACE(text);
        TextMesh m = Make(text);
        ASSERT_FALSE(m.faces.empty());
        EXPECT_EQ(m.fvf, DWORD(D3DFVF_XYZ | D3DFVF_NORMAL));
        // Every edge, by position, belongs to exactly two triangles.
        std::map<std::array<double, 3>, int> ids;
        // Vertices that share a position but differ in normal are welded to one id, because
        // emplace keeps the id already stored for a repeated position and only a new position
        // takes ids.size() as its id.
        std::vector<int> id(m.positions.size());
        for (std::size_t v = 0; v < m.positions.size(); ++v)
            id[v] = ids.emplace(std::array<double, 3>{m.positions[v].x, m.positions[v].y, m.positions[v].z},
                                int(ids.size()))
                        .first->second;
        std::map<std::pair<int, int>, int> edges;
        for (const auto& f : m.faces)
            for (int c = 0; c < 3; ++c) {
                // Edges are keyed by their sorted ids, so direction does not matter. A count of 1
                // means a crack, and 3 or more means a non-manifold edge.
                int a = id[f[c]], b = id[f[(c + 1) % 3]];
                ++edges[{std::min(a, b), std::max(a, b)}];
            }
        int open = 0;
        for (const auto& [edge, count] : edges) open += count != 2;
        EXPECT_EQ(open, 0) << "edges not shared by exactly two triangles";

        // Outward: the enclosed volume comes out positive, and each triangle's
        // own normal (Direct3D's clockwise front) agrees with its vertex normals.
        double volume = 0.0;
        int disagreeing = 0;
        for (const auto& f : m.faces) {
            const Vec3 &a = m.positions[f[0]], &b = m.positions[f[1]], &c = m.positions[f[2]];
            Vec3 n = Cross(Sub(b, a), Sub(c, a));
            // Each triangle adds the signed volume of its tetrahedron with the origin. For a
            // closed mesh the sum is the enclosed volume, and it is positive only when the
            // triangles wind so that cross(b − a, c − a) points outward.
            volume += Dot(a, Cross(b, c)) / 6.0;
            // A near-zero cross product gives no reliable direction, so such triangles are left
            // out of the normal check but still count toward the volume.
            if (std::sqrt(Dot(n, n)) < 1e-9) continue;
            // A vertex normal at a right angle to the face normal, or pointing against it, counts
            // as disagreeing.
            for (DWORD v : f) disagreeing += Dot(n, m.normals[v]) <= 0.0;
        }
        EXPECT_GT(volume, 0.0);
        EXPECT_EQ(disagreeing, 0);
    }
}

TEST_F(TextMeshTest, HolesStayOpen) {
    for (char letter : {'D', 'R', 'a', 'e', 'o'}) {
        SCOPED_TRACE(std::string(1, letter));
        GlyphOutline outline;
        ASSERT_TRUE(GetGlyphOutlineEm(dc, static_cast<unsigned char>(letter), &outline));
        // The counter is the contour lying inside another; its box's centre is in the hole.
        std::vector<Box> boxes;
        for (const GlyphContour& c : outline.contours) {
            Box b;
            for (const GlyphSegment& s : c.segments)
                for (int i = 0; i < s.PointCount(); ++i) {
                    b.min = {std::min(b.min.x, s.points[i].x), std::min(b.min.y, s.points[i].y), 0};
                    b.max = {std::max(b.max.x, s.points[i].x), std::max(b.max.y, s.points[i].y), 0};
                }
            boxes.push_back(b);
        }
        // The outer contour and at least one counter are needed.
        ASSERT_GE(boxes.size(), 2u);
        std::size_t outer = 0;
        // The widest box is taken as the outer contour. The hole is contour 0, or contour 1 when
        // contour 0 is the outer one.
        for (std::size_t i = 1; i < boxes.size(); ++i)
            if (boxes[i].max.x - boxes[i].min.x > boxes[outer].max.x - boxes[outer].min.x) outer = i;
        const Box& hole = boxes[outer == 0 ? 1 : 0];
        TextMesh m = Make(std::string(1, letter).c_str());
        double cx = (hole.min.x + hole.max.x) / 2, cy = (hole.min.y + hole.max.y) / 2;
        EXPECT_FALSE(Covered(m, cx, cy)) << "hole centre " << cx << ", " << cy;
        // Just outside the counter, on the letter's body, the face is there.
        EXPECT_TRUE(Covered(m, hole.min.x - 0.02, cy));
    }
}

TEST_F(TextMeshTest, BoundingBoxesAreInEmsOnTheBaselineAndExtrudedAlongZ) {
    struct Case {
        const char* text;
        double minX, maxX;  // bounds of the outline, with a little room for the face's side bearings
        double minY, maxY;
    } cases[] = {
        {"Tarvik", 0.0, 3.0, 0.0, 0.75},
        {"3D", 0.0, 1.3, -0.02, 0.72},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TextMesh m = Make(c.text);
        Box b = Bounds(m);
        // Expected from the font itself: the pen starts at 0 and advances by
        // each glyph's width; the letters stand on the baseline.
        double width = 0.0;
        for (const char* p = c.text; *p; ++p) {
            GlyphOutline o;
            // The return value is not checked here; the advances are just summed in ems.
            GetGlyphOutlineEm(dc, static_cast<unsigned char>(*p), &o);
            width += o.advance;
        }
        EXPECT_GE(b.min.x, c.minX);
        // The left edge may sit up to 0.1 em right of the pen's start, which leaves room for the
        // first glyph's side bearing.
        EXPECT_LE(b.min.x, 0.1);
        EXPECT_LE(b.max.x, width + 1e-6);
        // The right edge may fall short of the summed advances by up to 0.15 em, the last glyph's
        // right bearing.
        EXPECT_GE(b.max.x, width - 0.15);
        EXPECT_LE(b.max.x, c.maxX);
        EXPECT_NEAR(b.min.y, c.minY, 0.02);
        EXPECT_GE(b.max.y, 0.65);
        EXPECT_LE(b.max.y, c.maxY);
        // The front is exactly at z = 0, and the back sits at the extrusion passed by Make, 0.4.
        EXPECT_EQ(b.min.z, 0.0);
        EXPECT_FLOAT_EQ(float(b.max.z), 0.4f);
    }
}

TEST_F(TextMeshTest, CurvesStayWithinTheDeviation) {
    for (float deviation : {0.001f, 0.02f}) {
        for (char letter : {'S', 'e', 'o', '3'}) {
            SCOPED_TRACE(std::string(1, letter) + " at " + std::to_string(deviation));
            TextMesh m = Make(std::string(1, letter).c_str(), deviation);
            // The outline of the front face: its edges that one front triangle uses.
            std::map<std::pair<DWORD, DWORD>, int> uses;
            for (const auto& f : m.faces)
                if (IsFront(m, f))
                    for (int c = 0; c < 3; ++c) {
                        DWORD a = f[c], b = f[(c + 1) % 3];
                        ++uses[{std::min(a, b), std::max(a, b)}];
                    }
            // Edges used by a single front triangle form the boundary, since interior edges are
            // shared by two. The keys are vertex indices, not welded positions, which works
            // because the front triangles share their own vertices.
            std::vector<std::pair<Vec3, Vec3>> outline;
            for (const auto& [e, n] : uses)
                if (n == 1) outline.push_back({m.positions[e.first], m.positions[e.second]});
            ASSERT_FALSE(outline.empty());
            auto distance = [&](double x, double y) {
                double best = std::numeric_limits<double>::max();
                for (const auto& [a, b] : outline) {
                    double dx = b.x - a.x, dy = b.y - a.y;
                    // t is the projection of the point onto the edge, clamped to [0, 1] so that
                    // the nearest point stays on the segment.
                    double t = std::clamp(((x - a.x) * dx + (y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
                    best = std::min(best, std::hypot(a.x + t * dx - x, a.y + t * dy - y));
                }
                return best;
            };
            GlyphOutline o;
            ASSERT_TRUE(GetGlyphOutlineEm(dc, static_cast<unsigned char>(letter), &o));
            double worst = 0.0;
            int curves = 0;
            for (const GlyphContour& c : o.contours) {
                GlyphPoint at = c.start;
                for (const GlyphSegment& s : c.segments) {
                    // The curve is sampled at 39 inner points, t = 1/40 to 39/40. Line segments
                    // take no samples, because the loop condition excludes them.
                    for (int k = 1; k < 40 && s.kind != GlyphSegment::Line; ++k) {
                        double t = k / 40.0, u = 1 - t, x, y;
                        // This is a quadratic Bézier from the current point at, with one control
                        // point and an end point. The cubic branch uses two control points.
                        if (s.kind == GlyphSegment::Quadratic) {
                            x = u * u * at.x + 2 * u * t * s.points[0].x + t * t * s.points[1].x;
                            y = u * u * at.y + 2 * u * t * s.points[0].y + t * t * s.points[1].y;
                        } else {
                            x = u * u * u * at.x + 3 * u * u * t * s.points[0].x + 3 * u * t * t * s.points[1].x +
                                t * t * t * s.points[2].x;
                            y = u * u * u * at.y + 3 * u * u * t * s.points[0].y + 3 * u * t * t * s.points[1].y +
                                t * t * t * s.points[2].y;
                        }
                        worst = std::max(worst, distance(x, y));
                    }
                    curves += s.kind != GlyphSegment::Line;
                    // The end of each segment becomes the start of the next.
                    at = s.End();
                }
            }
            EXPECT_GT(curves, 0);
            // The allowance is 0.1% plus 1e-6 for float rounding. At a deviation of 0.02 the limit
            // is 0.02002 + 0.000001.
            EXPECT_LE(worst, deviation * 1.001 + 1e-6);
        }
    }
    // For 'o', the finer tolerance must give more than twice as many triangles as the coarser one.
    EXPECT_GT(Make("o", 0.001f).faces.size(), 2 * Make("o", 0.02f).faces.size()) << "finer deviation, more pieces";
}

TEST_F(TextMeshTest, TitleReadsLeftToRightFromTheTitleCamera) {
    TextMesh m = Make("Tarvik");
    // Text placement W(2, 0, 0) and the title camera a quarter round its circle.
    D3DXMATRIX w;
    D3DXMatrixIdentity(&w);
    // w flips x and z, which is a half turn about y, and moves the text by 2 along x.
    w(0, 0) = -1;
    w(2, 2) = -1;
    w(3, 0) = 2;
    // Each transformed point keeps a w of 0.1, which after the perspective divide is the same as
    // scaling the placed text by 10 about the origin.
    w(3, 3) = 0.1f;
    D3DXMATRIX view, projection, wv, all;
    D3DXVECTOR3 eye(0, 4, 30), at(0, 3.5f, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&projection, 3.14159265f / 4, 4.0f / 3.0f, 1.0f, 1000.0f);
    D3DXMatrixMultiply(&wv, &w, &view);
    D3DXMatrixMultiply(&all, &wv, &projection);
    auto screen = [&](const Vec3& p) {
        double v[4];
        for (int j = 0; j < 4; ++j) v[j] = p.x * all(0, j) + p.y * all(1, j) + p.z * all(2, j) + all(3, j);
        // y is negated so that larger values lie lower, as in screen pixels.
        return std::pair<double, double>(v[0] / v[3], -v[1] / v[3]);  // y down, as on screen
    };
    // The pen's first letter lies left of its last.
    Box b = Bounds(m);
    // Because of the x flip, this checks that the pen's start still lands on the left once on
    // screen.
    EXPECT_LT(screen({b.min.x, 0.3, 0}).first, screen({b.max.x, 0.3, 0}).first);
    EXPECT_LT(screen({1.0, 0.7, 0}).second, screen({1.0, 0.0, 0}).second) << "upright";
    // Front faces turn clockwise on screen (kept by the default culling), back faces do not.
    int frontCw = 0, frontCcw = 0, backCw = 0;
    for (const auto& f : m.faces) {
        auto [ax, ay] = screen(m.positions[f[0]]);
        auto [bx, by] = screen(m.positions[f[1]]);
        auto [cx, cy] = screen(m.positions[f[2]]);
        // In y-down coordinates a positive signed area means the vertices turn clockwise as seen
        // on screen.
        double area = (bx - ax) * (cy - ay) - (cx - ax) * (by - ay);
        if (std::fabs(area) < 1e-12) continue;
        if (IsFront(m, f)) {
            (area > 0 ? frontCw : frontCcw)++;
        } else if (m.normals[f[0]].z == 1.0) {
            backCw += area > 0;
        }
    }
    EXPECT_GT(frontCw, 0);
    EXPECT_EQ(frontCcw, 0);
    EXPECT_EQ(backCw, 0);
}

TEST_F(TextMeshTest, BlanksAdvanceThePenAndMetricsFollowTheGlyphs) {
    Box together = Bounds(Make("aa"));
    Box apart = Bounds(Make("a a"));
    GlyphOutline space;
    ASSERT_TRUE(GetGlyphOutlineEm(dc, ' ', &space));
    EXPECT_TRUE(space.contours.empty());
    EXPECT_GT(space.advance, 0.2);
    // The only difference between "aa" and "a a" is the space, so the right edges must differ by
    // its advance.
    EXPECT_NEAR(apart.max.x - together.max.x, space.advance, 0.01);

    // One metric for each byte of "a a".
    GLYPHMETRICSFLOAT metrics[3];
    ID3DXMesh* mesh = nullptr;
    ID3DXBuffer* adjacency = nullptr;
    ASSERT_EQ(D3DXCreateTextMeshA(device, dc, "a a", 0.001f, 0.4f, &mesh, &adjacency, metrics), S_OK);
    EXPECT_FLOAT_EQ(metrics[1].gmfCellIncX, float(space.advance));
    EXPECT_EQ(metrics[1].gmfBlackBoxX, 0.0f);
    EXPECT_GT(metrics[0].gmfBlackBoxX, 0.3f);
    EXPECT_GT(metrics[0].gmfBlackBoxY, 0.4f);
    ASSERT_NE(adjacency, nullptr);
    // The adjacency buffer holds three DWORDs per face, one for each edge's neighbour.
    EXPECT_EQ(adjacency->GetBufferSize(), mesh->GetNumFaces() * 3 * sizeof(DWORD));
    adjacency->Release();
    mesh->Release();
}

// 64-bit FNV-1a: each byte is XORed in, then multiplied by the prime. The hash parameter lets
// calls chain, so vertices, indices and metrics fold into one value.
std::uint64_t Fnv1a(const void* data, std::size_t size, std::uint64_t hash = 14695981039346656037ull) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}

// In German the words are read as Windows-1252, byte for byte one letter, as
// they always were: the checksums of vertices, faces and glyph metrics were
// taken before the meshes learnt UTF-8.
TEST_F(TextMeshTest, Windows1252WordsAreTheMeshesTheyWere) {
    // The fixed checksums hold only when the process's ANSI code page is 1252.
    ASSERT_EQ(GetACP(), 1252u);
    struct Case {
        const char* text;
        std::uint64_t checksum;
    } cases[] = {
        {"Tarvik", 0x217a846704087778u},
        {"Gr\xFC\xDF" "e an \xC4rger \x80 \x84" "Fahrer\x93", 0x75b62732a33b1674u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // In this code page each byte is one letter, so one metric per byte is written.
        std::vector<GLYPHMETRICSFLOAT> metrics(std::strlen(c.text));
        ID3DXMesh* mesh = nullptr;
        ASSERT_EQ(D3DXCreateTextMeshA(device, dc, c.text, 0.001f, 0.4f, &mesh, nullptr, metrics.data()), S_OK);
        MeshData data;
        ReadMeshData(mesh, &data);
        mesh->Release();
        // The hash covers the vertex buffer, the index values and the metric structs, so any
        // change in geometry, triangle order or metrics changes it.
        std::uint64_t checksum = Fnv1a(data.vertices.data(), data.vertices.size());
        checksum = Fnv1a(data.indices.data(), data.indices.size() * sizeof(DWORD), checksum);
        checksum = Fnv1a(metrics.data(), metrics.size() * sizeof(GLYPHMETRICSFLOAT), checksum);
        EXPECT_EQ(checksum, c.checksum) << std::hex << checksum;
    }
}

// In any other language the words are UTF-8: a letter for each character,
// the glyph metrics one for each letter.
TEST_F(TextMeshTest, Utf8WordsHaveALetterForEachCharacter) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t letters;
        const char* windows1252;  // the same word where Windows-1252 can spell it
    } cases[] = {
        {"German", "Grüße an Ärger €", 16, "Gr\xFC\xDF" "e an \xC4rger \x80"},
        {"pseudo accents", "[Ŕúñðéñ]", 8, nullptr},
        {"Cyrillic", "Круг", 4, nullptr},
        {"Greek", "Γύρος", 5, nullptr},
        {"Georgian, from a font standing in for the face", "წრე", 3, nullptr},
        {"a sequence cut off by the end", "A\xD0", 2, nullptr},
        {"a broken sequence before a letter", "\xE2\x82" "B", 2, nullptr},
    };
    struct Built {
        MeshData data;
        std::vector<GLYPHMETRICSFLOAT> metrics;
    };
    auto build = [&](const std::string& text) {
        Built built;
        // A metric for each byte and one more, marked, to see which are written;
        // the text on the heap and exactly as long as it is, for the sanitizer.
        built.metrics.assign(text.size() + 1, GLYPHMETRICSFLOAT{-1.0f, -1.0f, {-1.0f, -1.0f}, -1.0f, -1.0f});
        // The text is copied to an exact-size heap block, so any read past the terminator leaves
        // the block.
        std::vector<char> exact(text.begin(), text.end());
        exact.push_back('\0');
        ID3DXMesh* mesh = nullptr;
        EXPECT_EQ(D3DXCreateTextMeshA(device, dc, exact.data(), 0.001f, 0.4f, &mesh, nullptr, built.metrics.data()),
                  S_OK);
        if (!mesh) return built;
        ReadMeshData(mesh, &built.data);
        mesh->Release();
        return built;
    };
    // Every case is built as UTF-8. The page is switched to 1252 only around the Windows-1252
    // rebuild, and back to 1252 at the end.
    SetActiveCodePage(CP_UTF8);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Built utf8 = build(c.text);
        double pen = 0.0;
        for (std::size_t i = 0; i < utf8.metrics.size(); ++i) {
            const GLYPHMETRICSFLOAT& m = utf8.metrics[i];
            // Entries past the expected letter count must still carry the mark.
            if (i >= c.letters) {
                EXPECT_EQ(m.gmfCellIncX, -1.0f) << "no metric past the letters, " << i;
                continue;
            }
            EXPECT_GT(m.gmfCellIncX, 0.1f) << i;
            pen += m.gmfCellIncX;
            // A blank has a zero black box, so it has no body to check.
            if (m.gmfBlackBoxX == 0.0f) continue;  // a blank
            EXPECT_GT(m.gmfBlackBoxY, 0.3f) << "letter " << i << " has a body";
        }
        ASSERT_FALSE(utf8.data.indices.empty());
        TextMesh m;
        for (std::size_t v = 0; v < VertexCount(utf8.data); ++v) {
            VertexView view = VertexAt(utf8.data, v);
            m.positions.push_back({view.pos[0], view.pos[1], view.pos[2]});
        }
        // The mesh's right edge must lie near the summed advances, within 0.05 past them or 0.2
        // short.
        EXPECT_LE(Bounds(m).max.x, pen + 0.05);
        EXPECT_GE(Bounds(m).max.x, pen - 0.2);
        if (c.windows1252) {
            SetActiveCodePage(1252);
            Built ansi = build(c.windows1252);
            SetActiveCodePage(CP_UTF8);
            EXPECT_EQ(utf8.data.vertices, ansi.data.vertices) << "the very mesh of Windows-1252";
            EXPECT_EQ(utf8.data.indices, ansi.data.indices);
            // Only the first letters' metrics are compared. In the Windows-1252 spelling each
            // letter is one byte, so those entries line up.
            EXPECT_EQ(std::memcmp(utf8.metrics.data(), ansi.metrics.data(), c.letters * sizeof(GLYPHMETRICSFLOAT)), 0);
        }
    }
    SetActiveCodePage(1252);
}

TEST_F(TextMeshTest, BadArgumentsFailWithTheirDebugLine) {
    struct Case {
        const char* name;
        const char* text;
        float deviation, extrusion;
        bool defaultFont;
        HRESULT hr;
        const char* line;
    } cases[] = {
        {"no text", nullptr, 0.001f, 0.4f, false, D3DERR_INVALIDCALL, "CreateTextMesh: No text specified\n"},
        {"empty text", "", 0.001f, 0.4f, false, D3DERR_INVALIDCALL, "CreateTextMesh: No text specified\n"},
        {"negative deviation", "a", -0.5f, 0.4f, false, D3DERR_INVALIDCALL,
         "CreateTextMesh: Invalid deviation parameter\n"},
        {"deviation not a number", "a", std::numeric_limits<float>::quiet_NaN(), 0.4f, false, D3DERR_INVALIDCALL,
         "CreateTextMesh: Invalid deviation parameter\n"},
        {"negative extrusion", "a", 0.001f, -0.4f, false, D3DERR_INVALIDCALL,
         "CreateTextMesh: Invalid extrusion parameter\n"},
        {"context's default font has no outlines", "a", 0.001f, 0.4f, true, E_FAIL,
         "CreateTextMesh: GetGlyphOutline failed\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HGDIOBJ mine = nullptr;
        // Reselecting previous leaves the DC with its default font, which has no outlines. The
        // test font is put back after the call.
        if (c.defaultFont) mine = SelectObject(dc, previous);
        // The output is preset to a non-null value so that the check below sees the function clear
        // it on failure.
        ID3DXMesh* mesh = reinterpret_cast<ID3DXMesh*>(0x1);
        // stderr is captured so the debug line can be compared exactly, newline included.
        testing::internal::CaptureStderr();
        HRESULT hr = D3DXCreateTextMeshA(device, dc, c.text, c.deviation, c.extrusion, &mesh, nullptr, nullptr);
        std::string printed = testing::internal::GetCapturedStderr();
        if (mine) SelectObject(dc, mine);
        EXPECT_EQ(hr, c.hr);
        EXPECT_EQ(printed, c.line);
        EXPECT_EQ(mesh, nullptr);
    }
    ID3DXMesh* mesh = nullptr;
    // A null DC, a null device and a null output pointer are each rejected.
    EXPECT_EQ(D3DXCreateTextMeshA(device, nullptr, "a", 0.001f, 0.4f, &mesh, nullptr, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXCreateTextMeshA(nullptr, dc, "a", 0.001f, 0.4f, &mesh, nullptr, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXCreateTextMeshA(device, dc, "a", 0.001f, 0.4f, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
    // The capture only swallows the message printed for a text of blanks alone.
    testing::internal::CaptureStderr();
    EXPECT_EQ(D3DXCreateTextMeshA(device, dc, "   ", 0.001f, 0.4f, &mesh, nullptr, nullptr), E_FAIL)
        << "blanks alone give no mesh";
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(mesh, nullptr);
}

}  // namespace
