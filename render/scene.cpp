/*
 * Draws the frame parts shared by the title, ending and driving scenes on a Direct3D 8 device. A
 * frame is SceneBegin or SceneBeginAt, then the sky, the course or its window, the car and the
 * ghost, and finally SceneEnd. Every draw returns at once when there is no device. The frame
 * observer is still told when each frame begins and ends. Course cells sit on a grid of 4-unit
 * cells centred on the origin.
 */
#include "render/scene.h"

#include <cstdlib>

#include "gfx/graphics_device.h"
#include "race/car.h"
#include "race/course.h"
#include "race/race_state.h"
#include "render/mesh_model.h"

void InitMaterial(D3DMATERIAL8& material, float r, float g, float b, float a) {
    material = D3DMATERIAL8{};
    material.Diffuse = D3DCOLORVALUE{r, g, b, a};
    material.Ambient = D3DCOLORVALUE{r, g, b, a};
}

// Negating m00 and m22 turns points half round about y. With w set to 0.1 for every row vector,
// the divide scales both the shape and the move by ten. Example: vertex (1,0,0) with tx=2 becomes
// (1, ty, tz, 0.1), which is (10, 10ty, 10tz).
D3DXMATRIX TextPlacement(float tx, float ty, float tz) {
    D3DXMATRIX identity, translation, w;
    D3DXMatrixIdentity(&identity);
    D3DXMatrixTranslation(&translation, tx, ty, tz);
    D3DXMatrixMultiply(&w, &identity, &translation);
    w.m[0][0] = -w.m[0][0];
    w.m[2][2] = -w.m[2][2];
    w.m[3][3] = 0.1f;
    return w;
}

// Here i is the row, j the column, and cx and cz are the car's column and row. A cell within 20 of
// the car in either axis is kept if it passes any one direction test. Example: with cx=10 and
// dx>0, columns 9 and up pass, so one column behind the car is still drawn. With dx and dz both
// zero, nothing passes.
bool IsCellInWindow(int i, int j, int cx, int cz, float dx, float dz) {
    bool near = std::abs(cx - j) < 20 || std::abs(cz - i) < 20;
    if (!near) return false;
    return (dx > 0.0f && j + 2 > cx) || (dx < 0.0f && j - 2 < cx) || (dz > 0.0f && i + 2 > cz) ||
           (dz < 0.0f && i - 2 < cz);
}

void SceneBegin(SceneParts& scene) { SceneBeginAt(scene, scene.race.cameraEye, scene.race.cameraTarget); }

void SceneBeginAt(SceneParts& scene, const D3DXVECTOR3& eye, const D3DXVECTOR3& target) {
    IDirect3DDevice8* device = scene.graphics.device;
    // BeginFrame runs before the device check, so SceneEnd's EndFrame always has a matching begin.
    scene.frames.BeginFrame();
    if (!device) return;
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    device->BeginScene();
    D3DXMATRIX view;
    D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    D3DXMatrixLookAtLH(&view, &eye, &target, &up);
    device->SetTransform(D3DTS_VIEW, &view);
}

void SceneDrawSky(SceneParts& scene, bool gameScene) {
    IDirect3DDevice8* device = scene.graphics.device;
    if (!device) return;
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    device->SetTransform(D3DTS_WORLD, &identity);
    D3DXMATRIX view;
    device->GetTransform(D3DTS_VIEW, &view);
    // The sky turns with the camera but never moves relative to it.
    D3DXMATRIX skyView = view;
    // Zeroing the translation keeps the sky centred on the eye while it still turns with the view;
    // the -0.3 lowers it slightly.
    skyView.m[3][0] = 0.0f;
    skyView.m[3][1] = -0.3f;
    skyView.m[3][2] = 0.0f;
    skyView.m[3][3] = 1.0f;
    device->SetTransform(D3DTS_VIEW, &skyView);
    // Depth test and write are off, so everything drawn later covers the sky. Afterwards both are
    // switched back on.
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    if (gameScene) device->SetRenderState(D3DRS_LIGHTING, FALSE);
    scene.meshes.sky.Draw(device);
    if (gameScene) device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetTransform(D3DTS_VIEW, &view);
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
}

namespace {

template <class Filter>
void DrawCells(SceneParts& scene, Filter&& filter) {
    IDirect3DDevice8* device = scene.graphics.device;
    if (!device) return;
    const Course& course = scene.course;
    for (int i = 0; i < course.rows; ++i) {
        for (int j = 0; j < course.columns; ++j) {
            if (!filter(i, j)) continue;
            FieldType type = course.FieldAt(j, i);
            // An unknown kind has no mesh: the cell stays empty.
            if (!IsKnownFieldType(type)) continue;
            D3DXMATRIX world;
            // Cell centres are 4 units apart. Example: with 40 columns, j=0 gives x=-78 and j=39
            // gives x=78.
            D3DXMatrixTranslation(&world, float(4 * j - 2 * course.columns + 2), 0.0f,
                                  float(4 * i - 2 * course.rows + 2));
            device->SetTransform(D3DTS_WORLD, &world);
            scene.meshes.fields[type].Draw(device);
        }
    }
}

}  // namespace

void SceneDrawCourse(SceneParts& scene) {
    DrawCells(scene, [](int, int) { return true; });
}

void SceneDrawCourseWindow(SceneParts& scene, int cx, int cz, float dx, float dz) {
    DrawCells(scene, [=](int i, int j) { return IsCellInWindow(i, j, cx, cz, dx, dz); });
}

void SceneDrawCar(SceneParts& scene) { SceneDrawCarAt(scene, scene.car.world); }

void SceneDrawCarAt(SceneParts& scene, const D3DXMATRIX& world) {
    IDirect3DDevice8* device = scene.graphics.device;
    if (!device) return;
    device->SetTransform(D3DTS_WORLD, &world);
    scene.meshes.car.Draw(device);
}

void SceneDrawGhost(SceneParts& scene, const D3DXMATRIX& world) {
    IDirect3DDevice8* device = scene.graphics.device;
    MeshModel& car = scene.meshes.car;
    if (!device || !car.mesh) return;
    // Alpha from the material's diffuse alpha, blended over the picture.
    constexpr float kSeeThrough = 0.4f;
    // Each of these states is read into kept before it is changed, and all are set back after
    // drawing, in the same order.
    const D3DRENDERSTATETYPE states[] = {D3DRS_ALPHABLENDENABLE, D3DRS_SRCBLEND, D3DRS_DESTBLEND, D3DRS_ZWRITEENABLE};
    const DWORD ghostStates[] = {TRUE, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, FALSE};
    DWORD kept[4] = {};
    for (int i = 0; i < 4; ++i) {
        device->GetRenderState(states[i], &kept[i]);
        device->SetRenderState(states[i], ghostStates[i]);
    }
    DWORD alphaOp = 0, alphaArg2 = 0;
    device->GetTextureStageState(0, D3DTSS_ALPHAOP, &alphaOp);
    device->GetTextureStageState(0, D3DTSS_ALPHAARG2, &alphaArg2);
    // The alpha comes from the diffuse colour alone, ignoring the texture. With diffuse alpha at
    // 0.4, each pixel is 40% car and 60% of what was already drawn.
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    device->SetTransform(D3DTS_WORLD, &world);
    for (DWORD i = 0; i < car.materialCount; ++i) {
        D3DMATERIAL8 material = car.materials[i];
        material.Diffuse.a = kSeeThrough;
        device->SetMaterial(&material);
        device->SetTexture(0, car.textures[i]);
        car.mesh->DrawSubset(i);
    }
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, alphaOp);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, alphaArg2);
    for (int i = 0; i < 4; ++i) device->SetRenderState(states[i], kept[i]);
}

void SceneEnd(SceneParts& scene) {
    // EndFrame runs even without a device, pairing with SceneBeginAt's BeginFrame.
    if (IDirect3DDevice8* device = scene.graphics.device) {
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
    }
    scene.frames.EndFrame();
}
