#pragma once
/// Evaluation context. This host evaluates in the normal context only.

class MTime;

class MDGContext {
 public:
  MDGContext() = default;
  bool isNormal() const { return true; }
  static MDGContext fsNormal;
};
