#pragma once
/// Vertex normals of a triangle mesh for smooth shading.

#include <foundation/PxVec3.h>

namespace physx {

/// Writes `nbVerts` normals: each vertex's normal is the sum of the (area-weighted) normals of the
/// triangles that use it, made unit length; a vertex that no triangle uses gets (0, 0, 0). Triangles
/// come as three indices each, 32-bit in `dFaces` or, when that is null, 16-bit in `wFaces`, wound
/// counter-clockwise about their normal; `flip` negates every normal. False, writing nothing, when
/// an array is missing or an index is out of range.
bool PxBuildSmoothNormals(PxU32 nbTris, PxU32 nbVerts, const PxVec3* verts, const PxU32* dFaces,
                          const PxU16* wFaces, PxVec3* normals, bool flip = false);

}  // namespace physx
