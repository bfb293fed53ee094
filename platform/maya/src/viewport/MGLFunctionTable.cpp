// The function table forwards to the real OpenGL entry points; the enumerants share OpenGL's
// values, so nothing is translated.

#include <maya/MGLFunctionTable.h>

#include <GL/gl.h>

// Pointer arguments go to OpenGL unconverted, so an element type of another width would make it
// misread the caller's arrays; a mismatch stops the build instead.
static_assert(sizeof(MGLenum) == sizeof(GLenum) && sizeof(MGLfloat) == sizeof(GLfloat) &&
                  sizeof(MGLdouble) == sizeof(GLdouble) && sizeof(MGLushort) == sizeof(GLushort),
              "MGL types must match OpenGL's");
// These five are samples from different groups of enumerants; a value not listed here is not
// checked.
static_assert(MGL_QUADS == GL_QUADS && MGL_LINE_STIPPLE == GL_LINE_STIPPLE && MGL_VERTEX_ARRAY == GL_VERTEX_ARRAY &&
                  MGL_PIXEL_MODE_BIT == GL_PIXEL_MODE_BIT && MGL_DIFFUSE == GL_DIFFUSE,
              "MGL enumerants must be OpenGL's");

// The leading :: is essential throughout: without it the name would find the member itself and
// recurse without end.
void MGLFunctionTable::glMatrixMode(MGLenum mode) { ::glMatrixMode(mode); }
// Saves onto the stack of the current matrix mode, so the matching pop must run under the same
// mode.
void MGLFunctionTable::glPushMatrix() { ::glPushMatrix(); }
void MGLFunctionTable::glPopMatrix() { ::glPopMatrix(); }
// Expects sixteen values in column-major order, as do the other matrix calls.
void MGLFunctionTable::glLoadMatrixd(const MGLdouble* m) { ::glLoadMatrixd(m); }
void MGLFunctionTable::glLoadMatrixf(const MGLfloat* m) { ::glLoadMatrixf(m); }
// Multiplies on the right of the current matrix, so the transform issued last is applied to
// vertices first.
void MGLFunctionTable::glMultMatrixd(const MGLdouble* m) { ::glMultMatrixd(m); }
void MGLFunctionTable::glMultMatrixf(const MGLfloat* m) { ::glMultMatrixf(m); }
// The angle is in degrees.
void MGLFunctionTable::glRotatef(MGLfloat angle, MGLfloat x, MGLfloat y, MGLfloat z) { ::glRotatef(angle, x, y, z); }
void MGLFunctionTable::glTranslatef(MGLfloat x, MGLfloat y, MGLfloat z) { ::glTranslatef(x, y, z); }
void MGLFunctionTable::glScalef(MGLfloat x, MGLfloat y, MGLfloat z) { ::glScalef(x, y, z); }

// Until glEnd, OpenGL accepts only vertex-related calls such as colours and normals; a matrix or
// clear call in between is an error.
void MGLFunctionTable::glBegin(MGLenum mode) { ::glBegin(mode); }
void MGLFunctionTable::glEnd() { ::glEnd(); }
void MGLFunctionTable::glVertex3f(MGLfloat x, MGLfloat y, MGLfloat z) { ::glVertex3f(x, y, z); }
void MGLFunctionTable::glNormal3f(MGLfloat x, MGLfloat y, MGLfloat z) { ::glNormal3f(x, y, z); }
void MGLFunctionTable::glColor3f(MGLfloat red, MGLfloat green, MGLfloat blue) { ::glColor3f(red, green, blue); }

void MGLFunctionTable::glEnableClientState(MGLenum array) { ::glEnableClientState(array); }
void MGLFunctionTable::glDisableClientState(MGLenum array) { ::glDisableClientState(array); }
// With no buffer object bound, OpenGL keeps the address and not the data, so the array must
// outlive the draws that use it.
void MGLFunctionTable::glVertexPointer(MGLint size, MGLenum type, MGLsizei stride, const MGLvoid* pointer) {
  ::glVertexPointer(size, type, stride, pointer);
}
void MGLFunctionTable::glNormalPointer(MGLenum type, MGLsizei stride, const MGLvoid* pointer) {
  ::glNormalPointer(type, stride, pointer);
}
// Client arrays are read here, through the pointers set earlier, and only those enabled take part.
void MGLFunctionTable::glDrawElements(MGLenum mode, MGLsizei count, MGLenum type, const MGLvoid* indices) {
  ::glDrawElements(mode, count, type, indices);
}

void MGLFunctionTable::glEnable(MGLenum cap) { ::glEnable(cap); }
void MGLFunctionTable::glDisable(MGLenum cap) { ::glDisable(cap); }
void MGLFunctionTable::glMaterialfv(MGLenum face, MGLenum pname, const MGLfloat* params) {
  ::glMaterialfv(face, pname, params);
}
// Covers server state only; the client array switches above are not saved by it.
void MGLFunctionTable::glPushAttrib(MGLbitfield mask) { ::glPushAttrib(mask); }
void MGLFunctionTable::glPopAttrib() { ::glPopAttrib(); }
void MGLFunctionTable::glLineWidth(MGLfloat width) { ::glLineWidth(width); }
void MGLFunctionTable::glPointSize(MGLfloat size) { ::glPointSize(size); }
// Has no visible effect until line stippling is enabled.
void MGLFunctionTable::glLineStipple(MGLint factor, MGLushort pattern) { ::glLineStipple(factor, pattern); }
void MGLFunctionTable::glClearColor(MGLclampf red, MGLclampf green, MGLclampf blue, MGLclampf alpha) {
  ::glClearColor(red, green, blue, alpha);
}
// Fills the bound framebuffer using the stored clear colour, so glClearColor must come first.
void MGLFunctionTable::glClear(MGLbitfield mask) { ::glClear(mask); }
