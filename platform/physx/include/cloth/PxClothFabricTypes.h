#pragma once
/// The kinds of constraint a cloth fabric holds, one phase per kind.

namespace physx {

/// The type of a fabric phase. The cooker sorts the distance constraints it derives from a mesh by
/// how they resist deformation; each type has its own solver configuration on a cloth.
struct PxClothFabricPhaseType {
  enum Enum {
    eINVALID = 0,
    /// Mesh edges along the gravity direction (within 45 degrees of it): stretching and compression.
    eSTRETCHING = 1,
    /// Mesh edges across the gravity direction.
    eSTRETCHING_HORIZONTAL = 2,
    /// Both diagonals of each quad that two triangles form: in-plane shearing.
    eSHEARING = 4,
    /// The far corners of two triangles that share an edge (not a quad's diagonal): out-of-plane
    /// bending.
    eBENDING = 6
  };
};

}  // namespace physx
