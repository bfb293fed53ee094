#pragma once
/// The local matrices of a crowd's transforms read in the host's pool. A crowd's step reads every
/// agent transform's matrix twice (the scene stage, the avoidance pass), each read a first touch of
/// the transform's host records and the matrix worked out from its components. A read of a plain
/// transform node ("transform", not a joint nor a plug-in's) that no connection feeds reads clean
/// values and computes nothing, so reads of distinct such transforms may run on several threads
/// at once while the main thread waits; a transform that some connection feeds is left to the
/// caller, whose read on the main thread may pull what feeds it.

#include "agent/StepNodes.h"

#include <maya/MMatrix.h>
#include <maya/MMatrixArray.h>
#include <maya/MObject.h>
#include <maya/MVector.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace throng {

/// Whether `transform` may be read by readLocalMatricesInPool: a plain transform node.
bool isPoolReadableTransform(const MObject& transform);

/// For every i with `wanted[i]` 1, transforms[i] being a pool-readable transform that appears only
/// once among the wanted: when no connection feeds it, its local matrix
/// (MFnTransform::transformation().asMatrix()) goes to (*matrices)[i], its translation (transform
/// space) to (*translations)[i] when `translations` is given, and (*read)[i] becomes 1; else
/// (*read)[i] is 0 and nothing else of i is written. `read` takes the size of `wanted`; the other
/// arrays hold an element for each wanted transform. `then`, when given, runs for each i read right
/// after its read, in the same task (work on i's values alone). With `parallel`, in tasks of the
/// host's pool for a large crowd; the values are the same either way.
void readLocalMatricesInPool(const StepNodes& transforms, const std::vector<uint8_t>& wanted, MMatrixArray* matrices,
                             std::vector<MVector>* translations, std::vector<uint8_t>* read, bool parallel,
                             const std::function<void(size_t)>& then = std::function<void(size_t)>());

/// Marks with 1 in (*once)[i] each transform of `transforms` that no other entry names (sized here).
void markTransformsNamedOnce(const MObjectArray& transforms, std::vector<uint8_t>* once);

}  // namespace throng
