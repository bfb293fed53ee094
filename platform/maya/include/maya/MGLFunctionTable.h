#pragma once
/// The hardware renderer's table of OpenGL entry points. Each call goes straight to the real
/// OpenGL of the host's context; the table is owned by the host (MHardwareRenderer).

#include <maya/MGLdefinitions.h>

class MGLFunctionTable {
 public:
  // Matrices
  void glMatrixMode(MGLenum mode);
  void glPushMatrix();
  void glPopMatrix();
  void glLoadMatrixd(const MGLdouble* m);
  void glLoadMatrixf(const MGLfloat* m);
  void glMultMatrixd(const MGLdouble* m);
  void glMultMatrixf(const MGLfloat* m);
  /// Angle in degrees, as OpenGL takes it.
  void glRotatef(MGLfloat angle, MGLfloat x, MGLfloat y, MGLfloat z);
  void glTranslatef(MGLfloat x, MGLfloat y, MGLfloat z);
  void glScalef(MGLfloat x, MGLfloat y, MGLfloat z);

  // Immediate mode
  void glBegin(MGLenum mode);
  void glEnd();
  void glVertex3f(MGLfloat x, MGLfloat y, MGLfloat z);
  void glNormal3f(MGLfloat x, MGLfloat y, MGLfloat z);
  void glColor3f(MGLfloat red, MGLfloat green, MGLfloat blue);

  // Client arrays
  void glEnableClientState(MGLenum array);
  void glDisableClientState(MGLenum array);
  void glVertexPointer(MGLint size, MGLenum type, MGLsizei stride, const MGLvoid* pointer);
  void glNormalPointer(MGLenum type, MGLsizei stride, const MGLvoid* pointer);
  void glDrawElements(MGLenum mode, MGLsizei count, MGLenum type, const MGLvoid* indices);

  // State
  void glEnable(MGLenum cap);
  void glDisable(MGLenum cap);
  void glMaterialfv(MGLenum face, MGLenum pname, const MGLfloat* params);
  void glPushAttrib(MGLbitfield mask);
  void glPopAttrib();
  void glLineWidth(MGLfloat width);
  void glPointSize(MGLfloat size);
  void glLineStipple(MGLint factor, MGLushort pattern);
  void glClearColor(MGLclampf red, MGLclampf green, MGLclampf blue, MGLclampf alpha);
  void glClear(MGLbitfield mask);

 private:
  MGLFunctionTable() = default;
  friend class MHardwareRenderer;
};
