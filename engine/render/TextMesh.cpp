/*
 * Registers a label while it is enabled and removes it again on disable or destruction.
 */
#include "engine/render/TextMesh.h"

#include "engine/render/RenderRegistry.h"

namespace engine {

TextMesh::~TextMesh() { detail::Registry<TextMesh>::Remove(this); }
void TextMesh::OnEnable() { detail::Registry<TextMesh>::Add(this); }
void TextMesh::OnDisable() { detail::Registry<TextMesh>::Remove(this); }

}  // namespace engine
