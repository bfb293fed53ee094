#pragma once
/// Function set over an animation curve node: a time-to-value curve ("animCurveTL" distance,
/// "animCurveTA" angle, "animCurveTU" plain number) whose output drives a plug. Values are in
/// the API's units (radians, centimetres). Keys are indexed in time order. Main thread only.

#include <maya/MFnDependencyNode.h>
#include <maya/MTime.h>

class MDGModifier;
class MAnimCurveChange;

class MFnAnimCurve : public MFnDependencyNode {
 public:
  enum AnimCurveType {
    kAnimCurveTA,  ///< time to angle
    kAnimCurveTL,  ///< time to distance
    kAnimCurveTT,  ///< time to time (not made by this host)
    kAnimCurveTU,  ///< time to a plain number
    kAnimCurveUA,  ///< the unitless-input kinds are not made by this host
    kAnimCurveUL,
    kAnimCurveUT,
    kAnimCurveUU,
    kAnimCurveUnknown
  };
  /// Tangent of a key on one side. kTangentGlobal stands for the host's default (clamped).
  enum TangentType {
    kTangentGlobal,
    kTangentLinear,
    kTangentFlat,
    kTangentSmooth,
    kTangentStep,
    kTangentClamped
  };

  MFnAnimCurve() = default;
  explicit MFnAnimCurve(const MObject& object, MStatus* status = nullptr);
  /// The curve that drives `plug` (kInvalidParameter when no curve feeds it).
  explicit MFnAnimCurve(const MPlug& plug, MStatus* status = nullptr);
  MFn::Type type() const override { return MFn::kAnimCurve; }
  /// Fails with kInvalidParameter for an object that is not an animation curve.
  MStatus setObject(const MObject& object) override;

  /// Makes a curve of the kind the plug's attribute needs, fed by time1.outTime, and connects its
  /// output to the plug (through `modifier` when one is given: then the connections wait for its
  /// doIt). Fails for a plug that is not a single number or that is already connected.
  MObject create(const MPlug& plug, MDGModifier* modifier = nullptr, MStatus* status = nullptr);
  MObject create(const MObject& node, const MObject& attribute, MDGModifier* modifier = nullptr,
                 MStatus* status = nullptr);
  /// A curve of the kind, fed by time1.outTime and connected to nothing (TA, TL and TU only).
  MObject create(AnimCurveType curveType, MDGModifier* modifier = nullptr, MStatus* status = nullptr);

  AnimCurveType animCurveType(MStatus* status = nullptr) const;
  unsigned int numKeys(MStatus* status = nullptr) const;
  unsigned int numKeyframes(MStatus* status = nullptr) const { return numKeys(status); }

  /// Adds a key and answers its index. Fails with kInvalidParameter when a key is already at
  /// `time`.
  unsigned int addKey(const MTime& time, double value, TangentType inType = kTangentGlobal,
                      TangentType outType = kTangentGlobal, MAnimCurveChange* change = nullptr,
                      MStatus* status = nullptr);
  MStatus addKeyframe(const MTime& time, double value, MAnimCurveChange* change = nullptr);
  MStatus remove(unsigned int index, MAnimCurveChange* change = nullptr);
  /// The index of the key at exactly `time`.
  bool find(const MTime& time, unsigned int& index, MStatus* status = nullptr) const;
  /// The index of the key nearest to `time` (the earlier one on a tie).
  unsigned int findClosest(const MTime& time, MStatus* status = nullptr) const;

  MTime time(unsigned int index, MStatus* status = nullptr) const;
  double value(unsigned int index, MStatus* status = nullptr) const;
  MStatus setValue(unsigned int index, double value, MAnimCurveChange* change = nullptr);
  /// Moves a key; fails with kInvalidParameter when another key is at `time`.
  MStatus setTime(unsigned int index, const MTime& time, MAnimCurveChange* change = nullptr);
  TangentType inTangentType(unsigned int index, MStatus* status = nullptr) const;
  TangentType outTangentType(unsigned int index, MStatus* status = nullptr) const;
  MStatus setInTangentType(unsigned int index, TangentType type, MAnimCurveChange* change = nullptr);
  MStatus setOutTangentType(unsigned int index, TangentType type, MAnimCurveChange* change = nullptr);

  /// The curve's value at any time, without changing the current time or the scene.
  MStatus evaluate(const MTime& time, double& value) const;
  double evaluate(const MTime& time, MStatus* status = nullptr) const;
};
