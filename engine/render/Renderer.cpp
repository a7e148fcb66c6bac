/*
 * Turns the scene's live component lists into batched draw lists for each camera, then hands the
 * finished frame to Draw. BuildFrame sets the sun first and updates the static batcher next,
 * because BuildView reads both while it fills one CameraView per camera; the UI overlay and the
 * counters come last. BuildView collects items with their instances in scratch storage, sorts
 * indices to them, and copies the instances out in draw order so that each batch covers one
 * contiguous range. The frame object and the function-level static buffers are reused from frame
 * to frame, so building must stay on one thread and must not re-enter itself.
 */
#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/ScreenShake.h"
#include "engine/render/Primitives.h"
#include "engine/render/RenderRegistry.h"
#include "engine/render/TextMesh.h"
#include "engine/ui/UIDrawList.h"

namespace engine {

// The material is made on the first call and shared from then on, so changing it changes the look
// of each particle system that has no material of its own.
MaterialPtr DefaultParticleMaterial() {
    static MaterialPtr m = [] {
        auto mat = std::make_shared<Material>("Default-Particle");
        mat->unlit = true;
        mat->transparent = true;
        mat->doubleSided = true;
        return mat;
    }();
    return m;
}

Renderer::~Renderer() = default;

Renderer* Renderer::Current() { return Runtime::Exists() ? Runtime::Get().GetSystem<Renderer>() : nullptr; }

// Draw must follow BuildFrame directly: batches hold raw material pointers and the frame points at
// the shared UI list, so nothing may change the scene between the two calls.
void Renderer::Render() {
    BuildFrame(Screen::width(), Screen::height());
    Draw(frame_);
}

namespace {

// One renderer sub-mesh or one particle system before batching.
struct Item {
    // Points at the owner's shared pointer (a mesh filter's, a static batch's or a static
    // primitive's) to avoid a reference count change per item. It is valid during BuildView;
    // DrawBatch takes its own copy.
    const MeshPtr* mesh;
    int subMesh;
    const Material* material;
    uint32_t stateKey;
    bool mirrored;
    bool cast;
    int queue;
    float depth;  // along the camera's forward axis (transparent sort)
    uint32_t first, count;  // range in the scratch instances
};

// Planes come from the rows of a view-projection matrix: a point is inside when -w <= x, y, z <=
// w, and each sum or difference of rows is one of those six tests, positive on the inside. The
// planes are not normalized, which does no harm because both sides of the test in Visible scale by
// the same length.
struct Frustum {
    glm::vec4 planes[6];
    explicit Frustum(const glm::mat4& m) {
        glm::mat4 t = glm::transpose(m);  // rows of m
        planes[0] = t[3] + t[0];
        planes[1] = t[3] - t[0];
        planes[2] = t[3] + t[1];
        planes[3] = t[3] - t[1];
        planes[4] = t[3] + t[2];
        planes[5] = t[3] - t[2];
    }
    bool Visible(const Bounds& b) const {
        // r is the box's half size along the plane normal, so a box is rejected when even its
        // nearest corner is outside. For the plane x >= 0 and extents of 2, a centre at x = -3 is
        // rejected (-3 < -2) and one at -1.5 is kept. A box near a frustum corner can pass while
        // lying outside, which costs a draw but loses nothing visible.
        for (const auto& p : planes) {
            glm::vec3 n(p);
            float r = glm::dot(glm::abs(n), b.extents);
            if (glm::dot(n, b.center) + p.w < -r) return false;
        }
        return true;
    }
};

// The sun's view of the first shadowDistance units of the camera's view: a square around the
// bounding sphere of that slice (stable size while the camera turns), snapped to whole shadow
// texels (no shimmer while it moves), deep enough towards the sun to catch casters outside.
void FitShadow(const Camera& cam, const glm::vec3& toLight, CameraView& view) {
    constexpr float kMapSize = 2048.f, kCasterDepth = 60.f;
    const float n = std::max(1e-3f, cam.nearClipPlane);
    // The far end is kept at least 0.1 past the near end, so the slice has some depth even when
    // shadowDistance or the far plane is tiny.
    const float d = std::max(n + 0.1f, std::min(cam.farClipPlane, RenderSettings::shadowDistance));
    glm::vec3 corners[8];
    int k = 0;
    for (float dist : {n, d})
        for (float x : {0.f, 1.f})
            for (float y : {0.f, 1.f}) corners[k++] = cam.ViewportToWorldPoint({x, y, dist});
    glm::vec3 centre(0.f);
    for (auto& c : corners) centre += c / 8.f;
    float radius = 0.f;
    for (auto& c : corners) radius = std::max(radius, glm::distance(c, centre));
    // Rounding up to a whole unit (23.4 becomes 24) absorbs the small float differences between
    // frames that would otherwise change the texel size and undo the snapping below.
    radius = std::ceil(radius);

    glm::vec3 f = -glm::normalize(toLight);  // the way the light travels
    // A light that is almost vertical is nearly parallel to the usual up vector; their cross
    // product would be close to zero and could not be normalized reliably, so the x axis takes
    // over.
    glm::vec3 upHint = std::abs(f.y) < 0.99f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
    glm::vec3 r = glm::normalize(glm::cross(upHint, f));
    glm::vec3 u = glm::cross(f, r);
    // The matrix rotates without translating, so light space keeps its origin at the world origin.
    // The texel grid used for snapping therefore stays fixed in the world while the camera moves.
    glm::mat4 lightView(1.f);  // rows r, u, f: world -> light space
    for (int i = 0; i < 3; ++i) {
        lightView[i][0] = r[i];
        lightView[i][1] = u[i];
        lightView[i][2] = f[i];
    }
    glm::vec3 c = glm::vec3(lightView * glm::vec4(centre, 1.f));
    // With a radius of 32 a texel is 64 / 2048 = 0.03125 units, and a centre at x = 10.05 snaps
    // down to 321 texels, 10.03125.
    const float texel = 2.f * radius / kMapSize;
    c.x = std::floor(c.x / texel) * texel;
    c.y = std::floor(c.y / texel) * texel;
    // Light-space z grows along the light's travel, so the extra caster depth is taken off the
    // near side. With c.z = 0 and a radius of 32 the box runs from -92 to 32.
    glm::mat4 proj = glm::orthoLH_NO(c.x - radius, c.x + radius, c.y - radius, c.y + radius, c.z - radius - kCasterDepth,
                                     c.z + radius);
    view.shadowViewProjection = proj * lightView;
    view.shadowTexel = 1.f / kMapSize;
}

// Tells whether two neighbouring items can go into one instanced draw. Colour and emission are
// left out on purpose, since each instance carries its own.
bool SameKey(const Item& a, const Item& b) {
    return a.mesh->get() == b.mesh->get() && a.subMesh == b.subMesh && a.stateKey == b.stateKey &&
           a.mirrored == b.mirrored && a.cast == b.cast;
}

uint64_t MeshIdOf(const Item& i) { return (*i.mesh)->id(); }

// The opaque draw order: by queue, render state, mesh, sub-mesh, mirroring and shadow casting.
bool KeyLess(const Item& x, const Item& y) {
    if (x.queue != y.queue) return x.queue < y.queue;
    if (x.stateKey != y.stateKey) return x.stateKey < y.stateKey;
    if (MeshIdOf(x) != MeshIdOf(y)) return MeshIdOf(x) < MeshIdOf(y);
    if (x.subMesh != y.subMesh) return x.subMesh < y.subMesh;
    if (x.mirrored != y.mirrored) return x.mirrored < y.mirrored;
    return x.cast < y.cast;
}
// Must test the same fields as KeyLess: StableGroupByKey relies on two different groups never
// comparing as equal in its sort. A field added to one belongs in the other, and in KeyHash too if
// it is to spread the keys.
bool KeyEqual(const Item& x, const Item& y) {
    return x.queue == y.queue && x.stateKey == y.stateKey && MeshIdOf(x) == MeshIdOf(y) && x.subMesh == y.subMesh &&
           x.mirrored == y.mirrored && x.cast == y.cast;
}
uint64_t KeyHash(const Item& i) {
    uint64_t h = MeshIdOf(i) * 0x9E3779B97F4A7C15ull;
    h ^= (static_cast<uint64_t>(i.stateKey) << 32 | static_cast<uint32_t>(i.queue)) * 0xBF58476D1CE4E5B9ull;
    // The two flags sit below the sub-mesh number: sub-mesh 1, mirrored and not casting gives 1 *
    // 4 + 2 = 6. The cast to 32 bits keeps kWholeMesh (-1) from filling the upper half with ones.
    h ^= static_cast<uint64_t>(static_cast<uint32_t>(i.subMesh)) << 2 | (i.mirrored ? 2u : 0u) | (i.cast ? 1u : 0u);
    // The table index uses just the low bits, so the high bits are folded down into them.
    return h ^ (h >> 29);
}

// `order` put in key order with equal keys kept in their order: exactly what a stable sort by
// KeyLess gives, made by grouping (a busy stop's thousand items share a few keys, the crowd's
// figures most of them), one hash probe an item instead of a merge sort's dozen comparisons.
void StableGroupByKey(const std::vector<Item>& items, std::vector<uint32_t>& order) {
    // Static so that their capacity survives between calls; a second thread or a nested call would
    // overwrite them.
    static std::vector<uint32_t> heads, groupOf, table, sorted, start, out;
    const size_t n = order.size();
    if (n < 2) return;
    // A power of two lets the hash be masked instead of divided, and a size of at least 2 * n
    // leaves half the slots free, so each probe is sure to end. Twenty items need 40, which gives
    // 64 slots.
    size_t cap = 16;
    while (cap < 2 * n) cap <<= 1;
    table.assign(cap, 0);  // group + 1; 0 free
    heads.clear();         // per group, the first item with its key
    groupOf.resize(n);
    uint32_t last = 0;
    for (size_t k = 0; k < n; ++k) {
        const Item& it = items[order[k]];
        // Items from similar objects often arrive in a row; matching the previous item's group
        // skips the hash and the probe.
        if (k > 0 && KeyEqual(items[heads[last]], it)) {
            groupOf[k] = last;
            continue;
        }
        // Linear probing, wrapping at the end of the table: a free slot means a new key, which
        // opens a group; a taken slot with another key moves the search on by one.
        for (size_t slot = KeyHash(it) & (cap - 1);; slot = (slot + 1) & (cap - 1)) {
            const uint32_t g = table[slot];
            if (g == 0) {
                heads.push_back(order[k]);
                table[slot] = static_cast<uint32_t>(heads.size());
                last = static_cast<uint32_t>(heads.size() - 1);
                break;
            }
            if (KeyEqual(items[heads[g - 1]], it)) {
                last = g - 1;
                break;
            }
        }
        groupOf[k] = last;
    }
    const size_t groups = heads.size();
    if (groups == 1) return;
    // The groups in key order (their keys differ, so this order is the only one), then each
    // group's items where its run starts, in their order.
    sorted.resize(groups);
    for (uint32_t g = 0; g < groups; ++g) sorted[g] = g;
    std::sort(sorted.begin(), sorted.end(), [&](uint32_t a, uint32_t b) { return KeyLess(items[heads[a]], items[heads[b]]); });
    // A counting sort: start holds each group's size first, then the position where its next item
    // goes. For keys B A B A the groups are 0 1 0 1 with sizes 2 and 2; A sorts first, so group 1
    // starts at 0 and group 0 at 2, and the result is A A B B with each pair in its old order.
    start.assign(groups, 0);
    for (size_t k = 0; k < n; ++k) ++start[groupOf[k]];
    uint32_t at = 0;
    for (uint32_t g : sorted) {
        const uint32_t count = start[g];
        start[g] = at;
        at += count;
    }
    out.resize(n);
    for (size_t k = 0; k < n; ++k) out[start[groupOf[k]]++] = order[k];
    // The swap leaves the caller's old storage in out, ready for the next call.
    order.swap(out);
}

// The material of a colour-slot mesh drawn as one (its first sub-mesh's), or null when it must be
// drawn per sub-mesh: a merged-scenery renderer, a shared vertex, or sub-mesh materials that
// differ in more than colour (render state, emission, transparency).
const Material* AsColorSlots(const MeshRenderer& r, const Mesh& mesh) {
    if (!mesh.subMeshesAsColorSlots() || r.staticBatching || mesh.colorSlots().empty()) return nullptr;
    const Material* first = r.MaterialForSubMesh(0);
    if (first->transparent) return nullptr;
    // Colours may differ because an instance carries one per slot, but it carries a single
    // emission and the draw has a single render state, so a difference in either rules out the
    // shared draw.
    for (int s = 1; s < mesh.subMeshCount(); ++s) {
        const Material* m = r.MaterialForSubMesh(s);
        if (m->stateKey() != first->stateKey() || m->emission != first->emission) return nullptr;
    }
    return first;
}

// The label's glyph boxes in its own plane (atlas pixels, the block centred on the anchor), kept
// on the label while its text, font and alignment stay the same: names over the passengers are
// drawn every frame and rarely change.
const TextMesh::GlyphRun& GlyphRunOf(const TextMesh& label, const FontPtr& font) {
    TextMesh::GlyphRun& run = label.glyphRun_;
    // Size, scale, offset and colours are not part of this check because AppendLabel applies them
    // afterwards; changing them must not need a new layout. Any new input to the layout below has
    // to be compared here, or labels would keep stale glyphs.
    if (run.font == font && run.alignment == label.alignment && run.text == label.text) return run;
    run.font = font;
    run.alignment = label.alignment;
    run.text = label.text;
    run.quads.clear();
    run.lineHeight = font->lineHeight();

    std::u32string text = Font::DecodeUtf8(label.text);
    // Measured at the baked height so that the widths are in the same atlas pixels as the glyph
    // boxes and advances.
    std::vector<float> widths = font->MeasureLines(label.text, font->bakedPixelHeight());
    const float lineH = run.lineHeight;
    // With two lines of height 20 and an ascent of 15 the block is 40 tall, the first baseline
    // lies at 20 - 15 = 5 and the second at -15.
    const float blockH = lineH * static_cast<float>(widths.size());
    // The block is centred vertically on the anchor; lines align by `alignment`.
    float baseline = blockH * 0.5f - font->ascent();
    size_t line = 0;
    auto lineStart = [&](size_t l) {
        float w = widths[l];
        switch (label.alignment) {
            case TextAlignment::Left: return 0.f;
            case TextAlignment::Center: return -w * 0.5f;
            case TextAlignment::Right: return -w;
        }
        return 0.f;
    };
    float pen = lineStart(0);
    uint32_t prev = 0;
    for (uint32_t cp : text) {
        if (cp == '\n') {
            ++line;
            baseline -= lineH;
            // The check keeps a line break beyond the measured lines from reading past widths.
            // Clearing prev below stops kerning from pairing the last glyph of one line with the
            // first of the next.
            pen = line < widths.size() ? lineStart(line) : 0.f;
            prev = 0;
            continue;
        }
        if (prev) pen += font->Kerning(prev, cp);
        const Glyph& g = font->Find(cp);
        // A glyph with an empty box, such as a space, adds no quad but still moves the pen.
        if (g.x1 > g.x0 && g.y1 > g.y0)
            run.quads.push_back({pen + g.x0, baseline + g.y0, pen + g.x1, baseline + g.y1, g.u0, g.v0, g.u1, g.v1});
        pen += g.advance;
        prev = cp;
    }
    return run;
}

// Places the label's cached glyph boxes in the world and appends them to the batch. It runs once
// per view, since a label that faces the camera has different corners for each one.
void AppendLabel(const TextMesh& label, const FontPtr& font, const CameraView& view, TextBatch& batch) {
    Transform* t = label.transform();
    glm::vec3 right, up;
    if (label.faceCamera) {
        right = view.right;
        up = view.up;
    } else {
        right = t->right();
        up = t->up();
    }
    glm::vec3 scale = t->lossyScale();
    // Converts atlas pixels to world units so that one line is characterSize tall before scaling:
    // 0.5 over a line height of 50 gives 0.01 per pixel. The lower bound avoids dividing by zero.
    float k = label.characterSize / std::max(1e-6f, font->lineHeight());
    glm::vec3 R = right * (k * scale.x), U = up * (k * scale.y);
    // The offset is added along the world axes, neither turned nor scaled by the label's
    // transform. The culling box in BuildView uses the same sum, so the two must change together.
    glm::vec3 anchor = t->position() + label.offset;

    const TextMesh::GlyphRun& run = GlyphRunOf(label, font);
    using Quad = TextMesh::GlyphRun::Quad;
    auto emit = [&](const Quad& q, glm::vec2 off, const glm::vec4& col) {
        auto P = [&](float x, float y) { return anchor + R * (x + off.x) + U * (y + off.y); };
        TextVertex bl{P(q.x0, q.y0), {q.u0, q.v0}, col}, br{P(q.x1, q.y0), {q.u1, q.v0}, col};
        TextVertex tr{P(q.x1, q.y1), {q.u1, q.v1}, col}, tl{P(q.x0, q.y1), {q.u0, q.v1}, col};
        batch.vertices.insert(batch.vertices.end(), {bl, tl, tr, bl, tr, br});
    };
    if (label.outlineColor.a > 0.f) {
        glm::vec4 oc = label.outlineColor;
        // The outline's alpha is multiplied by the label's, so fading the label fades its outline
        // too.
        oc.a *= label.color.a;
        const float o = run.lineHeight * 0.035f;  // outline width, atlas pixels
        // The outline is four copies of the text shifted diagonally, by 1.4 pixels at a line
        // height of 40. They are appended before the fill so that it comes after them in the same
        // draw; an outlined glyph costs 5 quads, or 30 vertices.
        for (glm::vec2 d : {glm::vec2(-o, -o), glm::vec2(o, -o), glm::vec2(o, o), glm::vec2(-o, o)})
            for (auto& q : run.quads) emit(q, d, oc);
    }
    for (auto& q : run.quads) emit(q, {0, 0}, label.color);
}

}  // namespace

void Renderer::BuildFrame(int width, int height) {
    // BuildView adds to these two once per camera, so they have to start the frame at zero, as
    // does staticBatches further down.
    stats_.culled = 0;
    stats_.renderers = 0;
    frame_.width = std::max(1, width);
    frame_.height = std::max(1, height);

    // Sun.
    frame_.sun = {};
    // Without a sun the frame keeps present = false, which also switches shadows off in BuildView.
    if (Light* sun = Light::sun()) {
        frame_.sun.present = true;
        frame_.sun.toLight = -glm::normalize(sun->transform()->forward());
        frame_.sun.color = sun->color * sun->intensity;
    }

    // Cameras in depth order (stable: enabling order breaks ties).
    std::vector<Camera*> cams;
    for (Camera* c : Camera::allCameras())
        if (c->isActiveAndEnabled()) cams.push_back(c);
    std::stable_sort(cams.begin(), cams.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
    // Static scenery: merge what changed, cells in view first.
    {
        std::vector<Frustum> seen;
        // These frusta leave out the screen shake. They serve the batcher's update, while the
        // culling itself uses the frustum BuildView makes from the shaken matrix.
        for (Camera* c : cams) seen.emplace_back(c->projectionMatrix() * c->worldToCameraMatrix());
        // Must run before the views are built: BuildView asks the batcher which renderers are
        // merged and keeps pointers into its batches.
        batcher_.Update([&](const Bounds& b) {
            for (const Frustum& f : seen)
                if (f.Visible(b)) return true;
            return false;
        });
    }
    stats_.staticBatches = 0;
    // Views are reused rather than rebuilt, so their vectors keep their capacity; in return
    // BuildView has to reset each field it does not overwrite.
    frame_.views.resize(cams.size());
    for (size_t i = 0; i < cams.size(); ++i) BuildView(cams[i], frame_.views[i]);

    // Screen-space particles: flat quads over the UI, turned by their rotation.
    frame_.uiOverlay.clear();
    for (ParticleSystem* ps : detail::Registry<ParticleSystem>::List()) {
        if (!ps->screenSpace || !ps->isActiveAndEnabled()) continue;
        const Material* mat = ps->material ? ps->material.get() : DefaultParticleMaterial().get();
        for (const Particle& p : ps->particles()) {
            glm::vec2 c(p.position);
            float a = glm::radians(p.rotation), h = p.size * 0.5f;
            // ax and ay are the half axes of the turned square, ay being ax after a quarter turn.
            // A size of 10 at rotation 0 gives (5, 0) and (0, 5), so the corners lie 5 from the
            // centre on each axis.
            glm::vec2 ax(std::cos(a) * h, std::sin(a) * h), ay(-ax.y, ax.x);
            UIQuad q;
            q.min = c - glm::vec2(h);
            q.max = c + glm::vec2(h);
            q.color = mat->color * p.color;
            q.useCorners = true;
            q.corners[0] = c - ax - ay;
            q.corners[1] = c + ax - ay;
            q.corners[2] = c + ax + ay;
            q.corners[3] = c - ax + ay;
            frame_.uiOverlay.push_back(q);
        }
    }

    // A flash over everything (a burst), fading out.
    if (ScreenShake* shake = ScreenShake::Current(); shake && shake->flashAlpha() > 0.f) {
        UIQuad q;
        q.min = {0.f, 0.f};
        q.max = {static_cast<float>(width), static_cast<float>(height)};
        q.color = shake->flashColor();
        // Pushed after the particles so that it covers them as well as the UI.
        frame_.uiOverlay.push_back(q);
    }

    // UI: one draw per run of quads that share a texture. Solid quads sample nothing, so they
    // join whatever run is open (a button behind its label costs no extra draw).
    frame_.ui = &FrameUIDrawList();
    frame_.uiDrawCalls = 0;
    const UITexture* runTex = nullptr;
    bool open = false;
    // Both lists are walked as one sequence, so a run can continue from the UI into the overlay.
    // The cast gives the two pointers the same type, which the braced list requires.
    for (const std::vector<UIQuad>* list : {&frame_.ui->quads, static_cast<const std::vector<UIQuad>*>(&frame_.uiOverlay)})
        for (const UIQuad& q : *list) {
            // A run opened by solid quads takes on the first texture that follows. The sequence
            // solid, A, solid, A, B counts two draws: the first four quads share one and B starts
            // the second.
            if (!open) {
                ++frame_.uiDrawCalls;
                open = true;
                runTex = q.texture;
            } else if (q.texture && runTex && q.texture != runTex) {
                ++frame_.uiDrawCalls;
                runTex = q.texture;
            } else if (q.texture && !runTex) {
                runTex = q.texture;
            }
        }
    CountStats();
}

void Renderer::BuildView(Camera* cam, CameraView& view) {
    // Shared by all cameras and refilled for each. Items refer to scratch by index, not by
    // pointer, because scratch may move as it grows.
    static std::vector<Item> items;
    static std::vector<InstanceData> scratch;
    items.clear();
    scratch.clear();

    view.camera = cam;
    view.view = cam->worldToCameraMatrix();
    // The shake moves the matrices, and with them the frustum, but position, forward, right and up
    // below come from the unshaken transform, as does the shadow fit.
    if (ScreenShake* shake = ScreenShake::Current(); shake && cam == Camera::main()) view.view = shake->ViewOffset() * view.view;
    view.projection = cam->projectionMatrix();
    view.viewProjection = view.projection * view.view;
    Transform* ct = cam->transform();
    view.position = ct->position();
    glm::quat rot = ct->rotation();
    view.forward = rot * glm::vec3(0, 0, 1);
    view.right = rot * glm::vec3(1, 0, 0);
    view.up = rot * glm::vec3(0, 1, 0);
    view.clearFlags = cam->clearFlags;
    view.background = cam->backgroundColor;
    view.instances.clear();
    view.opaque.clear();
    view.transparent.clear();
    view.text.clear();

    Frustum frustum(view.viewProjection);
    int culled = 0;

    for (MeshRenderer* r : detail::Registry<MeshRenderer>::List()) {
        // Merged scenery is drawn (and culled) by its cell's batch below (checked live this frame).
        if (r->staticBatching && batcher_.IsFullyBatched(r)) continue;
        if (!r->isActiveAndEnabled()) continue;
        MeshFilter* f = r->filter();
        if (!f || !f->sharedMesh || f->sharedMesh->vertexCount() == 0) continue;
        const Mesh& mesh = *f->sharedMesh;
        const glm::mat4& m = r->transform()->localToWorldMatrix();
        if (frustumCulling && !frustum.Visible(r->WorldBox(mesh, m))) {
            // Counted in sub-meshes and once per camera, to match how drawn renderers are counted.
            culled += mesh.subMeshCount();
            continue;
        }
        // An odd number of negative scale axes gives a negative determinant: (-1, 1, 1) mirrors,
        // (-1, -1, 1) does not. Mirroring reverses the triangle winding, so such items cannot
        // share a batch with the others.
        const bool mirrored = glm::determinant(glm::mat3(m)) < 0.f;
        float depth = glm::dot(glm::vec3(m[3]) - view.position, view.forward);
        if (const Material* mat = AsColorSlots(*r, mesh)) {
            uint32_t first = static_cast<uint32_t>(scratch.size());
            // The second and third colours start out equal to the first, and are replaced when the
            // mesh has those sub-meshes.
            InstanceData d{m, mat->color, glm::vec4(mat->emission, r->receiveShadows ? 1.f : 0.f), mat->color, mat->color};
            if (mesh.subMeshCount() > 1) d.color1 = r->MaterialForSubMesh(1)->color;
            if (mesh.subMeshCount() > 2) d.color2 = r->MaterialForSubMesh(2)->color;
            scratch.push_back(d);
            // castShadows is passed on unfiltered, unlike in the per-sub-mesh case below, because
            // AsColorSlots has already turned transparent materials away.
            items.push_back({&f->sharedMesh, DrawBatch::kWholeMesh, mat, mat->stateKey(), mirrored, r->castShadows,
                             mat->renderQueue, depth, first, 1});
            stats_.renderers += mesh.subMeshCount();
            continue;
        }
        for (int s = 0; s < mesh.subMeshCount(); ++s) {
            // A renderer can be merged in part; its remaining sub-meshes are drawn here and the
            // merged ones skipped, or they would be drawn twice.
            if (mesh.GetTriangles(s).empty() || (r->staticBatching && batcher_.IsBatched(r, s))) continue;
            const Material* mat = r->MaterialForSubMesh(s);
            uint32_t first = static_cast<uint32_t>(scratch.size());
            scratch.push_back({m, mat->color, glm::vec4(mat->emission, r->receiveShadows ? 1.f : 0.f), mat->color, mat->color});
            items.push_back({&f->sharedMesh, s, mat, mat->stateKey(), mirrored, r->castShadows && !mat->transparent,
                             mat->renderQueue, depth, first, 1});
            ++stats_.renderers;
        }
    }

    // Merged scenery: one item per cell and render state, in world space (colour in the vertices).
    for (const StaticBatcher::Batch* b : batcher_.batches()) {
        if (frustumCulling && !frustum.Visible(b->bounds)) {
            culled += b->members;
            continue;
        }
        uint32_t first = static_cast<uint32_t>(scratch.size());
        scratch.push_back({glm::mat4(1.f), glm::vec4(1.f), glm::vec4(b->emission, b->receiveShadows ? 1.f : 0.f),
                           glm::vec4(1.f), glm::vec4(1.f)});
        float depth = glm::dot(b->bounds.center - view.position, view.forward);
        items.push_back({&b->mesh, 0, b->material, b->stateKey, false, b->castShadows, b->material->renderQueue, depth,
                         first, 1});
        stats_.renderers += b->members;
        ++stats_.staticBatches;
    }

    // Particles: one item per system; billboards face this camera.
    static const MeshPtr quad = Primitives::Shared(PrimitiveType::Quad);
    // The primitives are static because items keep the address of the pointer itself, which has to
    // outlast the loop.
    static const MeshPtr cube = Primitives::Shared(PrimitiveType::Cube);
    for (ParticleSystem* ps : detail::Registry<ParticleSystem>::List()) {
        if (!ps->isActiveAndEnabled() || ps->particleCount() == 0 || ps->screenSpace) continue;
        const Material* mat = ps->material ? ps->material.get() : DefaultParticleMaterial().get();
        const bool billboard = ps->renderMode == ParticleRenderMode::Billboard;
        // Only particle positions go through this matrix; the system's own rotation and scale do
        // not turn or resize the particles.
        const glm::mat4 toWorld = ps->simulateInWorldSpace ? glm::mat4(1.f) : ps->transform()->localToWorldMatrix();
        uint32_t first = static_cast<uint32_t>(scratch.size());
        for (const Particle& p : ps->particles()) {
            glm::vec3 pos = glm::vec3(toWorld * glm::vec4(p.position, 1.f));
            float a = glm::radians(p.rotation), c = std::cos(a), s = std::sin(a);
            glm::mat4 model(1.f);
            if (billboard) {
                // The camera's right and up axes turned by the particle's angle: at 90 degrees the
                // quad's x axis becomes up and its y axis becomes minus right.
                model[0] = glm::vec4((view.right * c + view.up * s) * p.size, 0.f);
                model[1] = glm::vec4((view.up * c - view.right * s) * p.size, 0.f);
                model[2] = glm::vec4(view.forward * p.size, 0.f);
            } else {
                // Cubes tumble about an axis fixed per particle (its start colour seeds it).
                glm::vec3 axis = glm::normalize(glm::vec3(0.3f + p.startColor.r, 0.7f, 0.2f + p.startColor.b));
                // The fixed 0.7 in the axis keeps its length above zero, so normalizing it is well
                // defined for any start colour.
                glm::mat3 rm = glm::mat3_cast(glm::angleAxis(a, axis));
                model[0] = glm::vec4(rm[0] * p.size, 0.f);
                model[1] = glm::vec4(rm[1] * p.size, 0.f);
                model[2] = glm::vec4(rm[2] * p.size, 0.f);
            }
            model[3] = glm::vec4(pos, 1.f);
            const glm::vec4 tint = mat->color * p.color;
            // The zero in emission's last component marks the particle as not receiving shadows.
            scratch.push_back({model, tint, glm::vec4(mat->emission, 0.f), tint, tint});
        }
        // A system is sorted as a whole by its transform's position; its particles keep their own
        // order and are not sorted among themselves.
        float depth = glm::dot(ps->transform()->position() - view.position, view.forward);
        // The count must equal the number of instances the loop above pushed, since it marks where
        // this item's range in scratch ends.
        items.push_back({billboard ? &quad : &cube, 0, mat, mat->stateKey(), false, false, mat->renderQueue, depth, first,
                         static_cast<uint32_t>(ps->particleCount())});
    }

    // Opaque: grouped by key in a fixed order; transparent: back to front, neighbours merged.
    static std::vector<uint32_t> opaque, transparent;
    opaque.clear();
    transparent.clear();
    for (uint32_t i = 0; i < items.size(); ++i) (items[i].material->transparent ? transparent : opaque).push_back(i);
    StableGroupByKey(items, opaque);
    // The queue outranks distance, so a later queue is drawn on top even when it is farther away.
    // The stable sort keeps ties in a fixed order, which avoids flicker between frames.
    std::stable_sort(transparent.begin(), transparent.end(), [&](uint32_t a, uint32_t b) {
        const Item &x = items[a], &y = items[b];
        if (x.queue != y.queue) return x.queue < y.queue;
        return x.depth > y.depth;
    });
    // Starts a batch when the key changes and otherwise extends the last one. Two items of key A
    // with one instance each, then 30 of key B, give the ranges (0, 2) and (2, 30). The output
    // list must be empty at the start: that is what keeps order[k - 1] from being read at k = 0.
    auto emitBatches = [&](const std::vector<uint32_t>& order, std::vector<DrawBatch>& out) {
        for (size_t k = 0; k < order.size(); ++k) {
            const Item& it = items[order[k]];
            if (out.empty() || !SameKey(items[order[k - 1]], it)) {
                DrawBatch b;
                b.mesh = *it.mesh;
                b.subMesh = it.subMesh;
                b.material = it.material;
                b.stateKey = it.stateKey;
                b.mirrored = it.mirrored;
                b.castsShadows = it.cast;
                b.firstInstance = static_cast<uint32_t>(view.instances.size());
                out.push_back(std::move(b));
            }
            view.instances.insert(view.instances.end(), scratch.begin() + it.first, scratch.begin() + it.first + it.count);
            out.back().instanceCount += it.count;
        }
    };
    // Both calls append to the same view.instances, so the transparent ranges follow the opaque
    // ones.
    emitBatches(opaque, view.opaque);
    emitBatches(transparent, view.transparent);

    view.shadows = false;
    view.shadowCasters.clear();
    if (RenderSettings::shadows && frame_.sun.present) {
        for (uint32_t i = 0; i < view.opaque.size(); ++i)
            if (view.opaque[i].castsShadows) view.shadowCasters.push_back(i);
        // With no casters the shadow fit is skipped and the view is marked as having no shadow
        // map.
        if (!view.shadowCasters.empty()) {
            view.shadows = true;
            FitShadow(*cam, frame_.sun.toLight, view);
        }
    }

    // Text labels, one batch per atlas page (the fonts share one).
    for (TextMesh* label : detail::Registry<TextMesh>::List()) {
        if (!label->isActiveAndEnabled() || label->text.empty()) continue;
        FontPtr font = label->ResolvedFont();
        if (!font) continue;
        glm::vec3 p = label->transform()->position() + label->offset;
        // Conservative box: no glyph is wider than a line is tall.
        glm::vec3 sc = glm::abs(label->transform()->lossyScale());
        // The length is in bytes, which in UTF-8 is at least the number of characters, so the box
        // can be too large but is not made smaller by accents. Nine bytes at size 0.5 and scale 1
        // reach 5 units each way.
        float reach = label->characterSize * std::max({sc.x, sc.y, sc.z}) * static_cast<float>(label->text.size() + 1);
        if (frustumCulling && !frustum.Visible({p, glm::vec3(reach)})) continue;
        // The pointer is used at once and looked up again for the next label, because a later
        // push_back can move the batches.
        TextBatch* batch = nullptr;
        for (auto& b : view.text)
            if (b.texture == &font->atlas()) batch = &b;
        if (!batch) {
            view.text.push_back({&font->atlas(), {}});
            batch = &view.text.back();
        }
        AppendLabel(*label, font, view, *batch);
    }
    stats_.culled += culled;
}

// Builds the counters from the finished frame, so it has to run after the views, the overlay and
// the UI runs are complete. It starts from a fresh Stats and carries over just the values that
// cannot be derived from the frame.
void Renderer::CountStats() {
    int frames = stats_.frames;
    Stats s;
    s.frames = frames + 1;
    // BuildView counted this frame's drawn and culled renderers into stats_; carry them over.
    s.culled = stats_.culled;
    s.renderers = stats_.renderers;
    s.staticBatches = stats_.staticBatches;
    s.cameras = static_cast<int>(frame_.views.size());
    for (auto& v : frame_.views) {
        for (auto* list : {&v.opaque, &v.transparent})
            for (auto& b : *list) {
                ++s.meshDrawCalls;
                s.instances += static_cast<int>(b.instanceCount);
                const size_t tris = b.subMesh == DrawBatch::kWholeMesh ? b.mesh->triangleCount()
                                                                       : b.mesh->GetTriangles(b.subMesh).size() / 3;
                // A batch of 30 instances of a 12-triangle mesh adds 360. Triangles drawn again
                // into the shadow map are not added.
                s.triangles += static_cast<int64_t>(tris) * b.instanceCount;
            }
        for (auto& t : v.text) s.triangles += static_cast<int64_t>(t.vertices.size() / 3);
        s.drawCalls += static_cast<int>(v.text.size());
        if (v.shadows) s.shadowDrawCalls += static_cast<int>(v.shadowCasters.size());
    }
    // Counted per system rather than per view, so a second camera does not double the figure, and
    // screen-space particles are included.
    for (ParticleSystem* ps : detail::Registry<ParticleSystem>::List())
        if (ps->isActiveAndEnabled()) s.particles += ps->particleCount();
    for (TextMesh* t : detail::Registry<TextMesh>::List())
        if (t->isActiveAndEnabled() && !t->text.empty()) ++s.textLabels;
    s.uiQuads = (frame_.ui ? static_cast<int>(frame_.ui->quads.size()) : 0) + static_cast<int>(frame_.uiOverlay.size());
    s.uiDrawCalls = frame_.uiDrawCalls;
    s.overlayDrawCalls = frame_.ui ? static_cast<int>(frame_.ui->meshes.size()) : 0;
    // Text batches were already added to drawCalls in the view loop, hence the += here.
    s.drawCalls += s.meshDrawCalls + s.shadowDrawCalls + s.uiDrawCalls + s.overlayDrawCalls;
    stats_ = s;
}

}  // namespace engine
