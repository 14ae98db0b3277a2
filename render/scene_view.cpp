/*
 * Draws the game's scenes in one of two modes. With smooth_ off, each tick draws directly:
 * DrawBeforeStep begins the frame and DrawAfterStep finishes and presents it. With smooth_ on,
 * each tick is captured as a TickPicture. Keep shifts the latest picture to previous_, and
 * DrawBetweenTicks draws PictureBetween the two. SamePicture lets it skip frames identical to the
 * last one drawn. The driving picture is filled in two halves: the camera, headlight and course
 * window come from before the car's step, and the car, ghost and read-outs from after it.
 */
#include "render/scene_view.h"

#include <algorithm>
#include <cmath>

#include "gfx/graphics_device.h"
#include "language/language.h"
#include "platform/clock.h"
#include "race/car.h"
#include "race/course.h"
#include "race/race_state.h"
#include "render/mesh_model.h"

namespace {

// A car or camera that moved this far in one tick was put there: a new race,
// the ending. A frame between is no sight of it.
constexpr float kJump = 8.0f;

// At t=0 this gives a, at t=1 it gives b. Example: a.x=2, b.x=6, t=0.25 gives 3.
D3DXVECTOR3 Blend(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float t) {
    return D3DXVECTOR3(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
}

float Distance(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Exact float equality, so any change at all counts as a different picture.
bool Same(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

bool SameFlight(const FlightPicture& a, const FlightPicture& b) {
    return Same(a.eye, b.eye) && Same(a.target, b.target) && Same(a.carAt, b.carAt) && Same(a.carAlong, b.carAlong) &&
           a.subtitle == b.subtitle && a.subtitleHeight == b.subtitleHeight && a.creditsPage == b.creditsPage;
}

// The car's world matrix as the car makes it from its place and heading.
D3DXMATRIX CarWorld(const D3DXVECTOR3& position, float heading) {
    D3DXMATRIX translation, rotation, world;
    // Rotation is applied before translation, so the car turns about its own centre, lifted one
    // unit above its position.
    D3DXMatrixTranslation(&translation, position.x, position.y + 1.0f, position.z);
    D3DXMatrixRotationY(&rotation, 1.55f - heading);
    D3DXMatrixMultiply(&world, &rotation, &translation);
    return world;
}

}  // namespace

// For title and ending, only the scene and flight are compared. Driving pictures also compare the
// window, car, read-outs and ghost. Ghost position and heading count only while it is shown. The
// world matrices themselves are not compared.
bool SamePicture(const TickPicture& a, const TickPicture& b) {
    if (a.scene != b.scene || !SameFlight(a.flight, b.flight)) return false;
    if (a.scene != TickPicture::Scene::Driving) return true;
    if (a.windowColumn != b.windowColumn || a.windowRow != b.windowRow || a.windowDx != b.windowDx ||
        a.windowDz != b.windowDz || !Same(a.carPosition, b.carPosition) || a.carHeading != b.carHeading ||
        a.readouts.size() != b.readouts.size() || a.ghostShown != b.ghostShown ||
        (a.ghostShown && (!Same(a.ghostPosition, b.ghostPosition) || a.ghostHeading != b.ghostHeading)))
        return false;
    for (size_t i = 0; i < a.readouts.size(); ++i) {
        const ReadoutLine& x = a.readouts[i];
        const ReadoutLine& y = b.readouts[i];
        if (x.text != y.text || x.x != y.x || x.y != y.y || x.centred != y.centred) return false;
    }
    return true;
}

TickPicture PictureBetween(const TickPicture& a, const TickPicture& b, float t) {
    // A change of scene, an empty scene or t of 1 or more shows b unblended.
    if (t >= 1.0f || a.scene != b.scene || a.scene == TickPicture::Scene::None) return b;
    if (t <= 0.0f) {
        // The frame at the tick before, but what is the last tick's own.
        TickPicture at = a;
        at.readouts = b.readouts;
        at.windowColumn = b.windowColumn;
        at.windowRow = b.windowRow;
        at.windowDx = b.windowDx;
        at.windowDz = b.windowDz;
        return at;
    }
    const FlightPicture& fa = a.flight;
    const FlightPicture& fb = b.flight;
    // Any of these changes shows b at once. Example: a new race puts the car back at the start,
    // more than 8 units away, so no frame is drawn between the two places.
    if (fa.creditsPage != fb.creditsPage || fa.subtitle != fb.subtitle || Distance(fa.eye, fb.eye) > kJump ||
        Distance(a.carPosition, b.carPosition) > kJump)
        return b;
    // Starting from b keeps b's scene, window, read-outs and ghost for everything not blended
    // below.
    TickPicture between = b;
    FlightPicture& f = between.flight;
    f.eye = Blend(fa.eye, fb.eye, t);
    f.target = Blend(fa.target, fb.target, t);
    f.carAt = Blend(fa.carAt, fb.carAt, t);
    f.carAlong = Blend(fa.carAlong, fb.carAlong, t);
    f.subtitleHeight = fa.subtitleHeight + (fb.subtitleHeight - fa.subtitleHeight) * t;
    if (b.scene == TickPicture::Scene::Driving) {
        between.carPosition = Blend(a.carPosition, b.carPosition, t);
        // The heading is blended linearly between the two values, and the car's matrix is rebuilt
        // from the blended position and heading.
        between.carHeading = a.carHeading + (b.carHeading - a.carHeading) * t;
        between.carWorld = CarWorld(between.carPosition, between.carHeading);
        // The ghost glides as the car does, unless it just appeared or went
        // back to the line for a new lap.
        if (a.ghostShown && b.ghostShown && Distance(a.ghostPosition, b.ghostPosition) <= kJump) {
            between.ghostPosition = Blend(a.ghostPosition, b.ghostPosition, t);
            between.ghostHeading = a.ghostHeading + (b.ghostHeading - a.ghostHeading) * t;
            between.ghostWorld = CarWorld(between.ghostPosition, between.ghostHeading);
        }
    }
    return between;
}

bool SceneView::CreateGraphics() {
    // The meshes are loaded only once the device exists. A failure returns false without loading
    // them.
    if (!parts_.graphics.Create()) return false;
    parts_.meshes.LoadAll(parts_.graphics.device);
    return true;
}

void SceneView::DrawTitleScene() {
    if (!smooth_) {
        ::DrawTitleScene(parts_);
        return;
    }
    TitleFlightStep(parts_);
    TickPicture picture;
    picture.scene = TickPicture::Scene::Title;
    picture.flight = TitlePicture(parts_);
    Keep(picture);
    // The drop step runs after the picture is taken, so the kept picture holds the subtitle height
    // from before this tick's drop.
    TitleDropStep(parts_);
}

void SceneView::DrawEndingScene() {
    if (!smooth_) {
        ::DrawEndingScene(parts_);
        return;
    }
    EndingFlightStep(parts_);
    TickPicture picture;
    picture.scene = TickPicture::Scene::Ending;
    picture.flight = EndingPicture(parts_);
    Keep(picture);
}

void SceneView::DrawBeforeStep() {
    const Car& car = parts_.car;
    const Course& course = parts_.course;
    // Read before the car steps, so the course window matches the camera, which trails the car by
    // one step.
    const int column = course.ColumnOf(car.position.x), row = course.RowOf(car.position.z);
    if (smooth_) {
        // The camera of the race (which trails the car by one step), the
        // headlight and the course around the car, all from before the step.
        pending_ = TickPicture{};
        pending_.scene = TickPicture::Scene::Driving;
        pending_.flight.eye = parts_.race.cameraEye;
        pending_.flight.target = parts_.race.cameraTarget;
        pending_.flight.carAt = car.position;
        pending_.flight.carAlong = car.direction;
        pending_.windowColumn = column;
        pending_.windowRow = row;
        pending_.windowDx = car.direction.x;
        pending_.windowDz = car.direction.z;
        return;
    }
    // The frame is left open here, so DrawAfterStep must follow in the same tick to draw the car
    // and present the frame.
    SceneBegin(parts_);
    parts_.graphics.PlaceHeadlight(car.position.x, car.position.y, car.position.z, car.direction.x,
                                   car.direction.y, car.direction.z);
    SceneDrawSky(parts_, true);
    SceneDrawCourseWindow(parts_, column, row, car.direction.x, car.direction.z);
}

// Placed 75 pixels from the right edge at height 100, below the lowest line RaceState gives, which
// is at 85.
ReadoutLine GhostGapLine(const std::string& gap, float width) { return {gap, width - 75.0f, 100.0f}; }

std::vector<ReadoutLine> SceneView::Readouts(const GhostSight& ghost) const {
    // Now gives the replay's own clock when one is set, so read-outs show replay times. The gap
    // line, when present, always comes last.
    std::vector<ReadoutLine> lines = parts_.race.ReadoutLines(parts_.race.Now());
    if (!ghost.gap.empty())
        lines.push_back(GhostGapLine(ghost.gap, float(parts_.graphics.presentParams.BackBufferWidth)));
    return lines;
}

void SceneView::DrawAfterStep() {
    // Ghost is asked once per tick, and the same sight feeds both modes.
    const GhostSight ghost = Ghost();
    if (smooth_) {
        const Car& car = parts_.car;
        pending_.carPosition = car.position;
        pending_.carHeading = car.heading;
        pending_.carWorld = car.world;
        pending_.ghostShown = ghost.shown;
        pending_.ghostPosition = ghost.position;
        pending_.ghostHeading = ghost.heading;
        pending_.ghostWorld = ghost.world;
        pending_.readouts = Readouts(ghost);
        // Keep copies pending_, so the next DrawBeforeStep can reset it without touching the kept
        // picture.
        Keep(pending_);
        return;
    }
    SceneDrawCar(parts_);
    if (ghost.shown) SceneDrawGhost(parts_, ghost.world);
    DrawReadouts(Readouts(ghost));
    SceneEnd(parts_);
}

void SceneView::SetSmooth(bool on) {
    smooth_ = on;
    // Every picture is cleared, so no frame blends pictures taken in different modes.
    // DrawBetweenTicks draws nothing until the next Keep.
    previous_ = latest_ = drawn_ = pending_ = TickPicture{};
    anyDrawn_ = false;
}

void SceneView::Keep(const TickPicture& picture) {
    // After two ticks there is a pair to blend. After only one, previous_ is empty and the latest
    // picture is drawn as it is.
    previous_ = std::move(latest_);
    latest_ = picture;
}

bool SceneView::Moving() const {
    // True when the blend at t=0 differs from the latest picture, meaning there is motion worth
    // drawing between ticks. False while only one tick is kept.
    return previous_.scene != TickPicture::Scene::None && !SamePicture(PictureBetween(previous_, latest_, 0.0f), latest_);
}

bool SceneView::DrawBetweenTicks(float t, bool evenIfSame) {
    if (latest_.scene == TickPicture::Scene::None) return false;
    TickPicture picture = previous_.scene == TickPicture::Scene::None ? latest_ : PictureBetween(previous_, latest_, t);
    // An unchanged picture is not drawn again unless the caller forces it. The return value tells
    // whether anything was drawn.
    if (!evenIfSame && anyDrawn_ && SamePicture(picture, drawn_)) return false;
    DrawPicture(picture);
    drawn_ = std::move(picture);
    anyDrawn_ = true;
    return true;
}

void SceneView::DrawPicture(const TickPicture& picture) {
    // An empty scene draws nothing and does not begin a frame.
    switch (picture.scene) {
        case TickPicture::Scene::Title:
            DrawTitlePicture(parts_, picture.flight);
            return;
        case TickPicture::Scene::Ending:
            DrawEndingPicture(parts_, picture.flight);
            return;
        case TickPicture::Scene::Driving: {
            const FlightPicture& f = picture.flight;
            SceneBeginAt(parts_, f.eye, f.target);
            parts_.graphics.PlaceHeadlight(f.carAt.x, f.carAt.y, f.carAt.z, f.carAlong.x, f.carAlong.y, f.carAlong.z);
            SceneDrawSky(parts_, true);
            SceneDrawCourseWindow(parts_, picture.windowColumn, picture.windowRow, picture.windowDx, picture.windowDz);
            SceneDrawCarAt(parts_, picture.carWorld);
            if (picture.ghostShown) SceneDrawGhost(parts_, picture.ghostWorld);
            DrawReadouts(picture.readouts);
            SceneEnd(parts_);
            return;
        }
        default:
            return;
    }
}

ReadoutLine PlaceReadout(const ReadoutLine& line, float width, float scale) {
    ReadoutLine placed = line;
    const float anchor = line.centred ? std::floor(width * 0.5f) : width;
    // Distances from the anchor grow with the scale. Example: width 1024, x=894 (130 from the
    // right edge), scale 1.5 gives 1024-195=829, and y=10 becomes 15. A centred line scales its
    // distance from floor(width/2) instead.
    placed.x = anchor - (anchor - line.x) * scale;
    placed.y = line.y * scale;
    // A line never starts left of the picture, however narrow the window.
    if (placed.x < 0.0f) placed.x = 0.0f;
    return placed;
}

void SceneView::DrawReadouts(const std::vector<ReadoutLine>& lines) {
    GraphicsDevice& graphics = parts_.graphics;
    const float width = float(graphics.presentParams.BackBufferWidth);
    const float scale = graphics.ReadoutScale();
    const bool outlined = graphics.ReadoutOutlined();
    for (const ReadoutLine& line : lines) {
        ReadoutLine placed = PlaceReadout(line, width, scale);
        if (!GermanInUse() && graphics.font) {
            // A translation longer than the German line moves left, so that
            // it stays whole on screen; German keeps its places as they are.
            const float right = placed.centred ? width : width - 2.0f;
            // Example: x=829, text 220 wide, right edge 1022 gives min(829, 802)=802. The result
            // is never below zero.
            placed.x = std::max(0.0f, std::min(placed.x, right - graphics.font->TextWidth(placed.text.c_str())));
        }
        if (outlined) {
            // One pixel of dark all round, under the letters.
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (dx || dy)
                        graphics.DrawTextFormatted(placed.x + float(dx), placed.y + float(dy), 0, 0, 0, "%s",
                                                   placed.text.c_str());
        }
        graphics.DrawTextFormatted(placed.x, placed.y, 255, 255, 0, "%s", placed.text.c_str());
    }
}
