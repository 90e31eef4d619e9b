#include "platform/text.h"

namespace engine {

// Out of line so the class has one home for its vtable.
TextMesh::TextMesh() = default;
TextMesh::~TextMesh() = default;

}  // namespace engine
