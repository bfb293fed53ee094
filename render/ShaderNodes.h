#pragma once
/// The shader holder nodes and the texture-info node.
///
/// HrdRMShader (a surface shader) and HrdRMDispMat (a displacement shader) stand in the host's
/// shading networks for RenderMan shaders that the export writes by name from `shaderInfo` and the
/// node's dynamic "rman_<parameter>" attributes (render/Shading.h). For the viewport and swatches
/// they compute a simple preview: HrdRMShader sums its light data (ambient intensity, and diffuse
/// intensity times the positive cosine to the normal) and multiplies by `color`; HrdRMDispMat
/// passes its colour through and offers the mean of the colour times `factor` as `displacement`.
///
/// HrdTexInfo holds the numbered texture sequences that HrdParseRandTexCmd finds
/// (render/RandomTextureCmd.h); nothing in it is saved with the scene.

#include "core/AttributeTable.h"

#include <maya/MPxNode.h>
#include <maya/MTypeId.h>

namespace throng {

class HrdRMShader : public MPxNode {
 public:
  static constexpr unsigned int kTypeIdValue = 1140887;
  static const MTypeId kTypeId;
  static const char* const kTypeName;

  ~HrdRMShader() override;
  static void* creator();
  static MStatus initialize();
  /// The attributes before `lightDataArray`, which the table cannot describe and initialize makes
  /// by hand after them.
  static AttrTable attributeTable();
  /// Marks the node safe for multithreaded evaluation (shared with HrdRMDispMat).
  void postConstructor() override;
  MStatus compute(const MPlug& plug, MDataBlock& block) override;
};

class HrdRMDispMat : public MPxNode {
 public:
  static constexpr unsigned int kTypeIdValue = 1140888;
  static const MTypeId kTypeId;
  static const char* const kTypeName;

  ~HrdRMDispMat() override;
  static void* creator();
  static MStatus initialize();
  static AttrTable attributeTable();
  void postConstructor() override;
  MStatus compute(const MPlug& plug, MDataBlock& block) override;
};

class HrdTexInfo : public MPxNode {
 public:
  static constexpr unsigned int kTypeIdValue = 1140889;
  static const MTypeId kTypeId;
  static const char* const kTypeName;

  ~HrdTexInfo() override;
  static void* creator();
  static MStatus initialize();
  static AttrTable attributeTable();
};

}  // namespace throng
