#pragma once
/// The host's hardware renderer: owner of the OpenGL function table.

class MGLFunctionTable;

class MHardwareRenderer {
 public:
  /// The process's renderer; null when the host runs without 3-D views (batch) unless
  /// `allowInBatchMode`, and null when no OpenGL context can be made.
  static MHardwareRenderer* theRenderer(bool allowInBatchMode = false);
  /// The table of OpenGL entry points, owned by the renderer and valid for the process.
  MGLFunctionTable* glFunctionTable() const;

 private:
  MHardwareRenderer() = default;
};
