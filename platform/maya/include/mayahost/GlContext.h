#pragma once
/// The host's OpenGL context: real OpenGL (Mesa) in a hidden freeglut window under an X server,
/// drawing into offscreen framebuffers. Main thread only.

#include <maya/MStatus.h>

#include <string>
#include <vector>

namespace mhost {

/// Makes the host's context current, creating it on first use: opens the X display named by
/// DISPLAY or, when DISPLAY is unset, starts a private Xvfb server that lives as long as the
/// process; initialises freeglut once (its stroke fonts and shapes refuse to work before that)
/// and opens a hidden window whose context is shared by every view. Fails, with the reason in
/// `error`, when no X server can be had or the driver lacks framebuffer objects; a failure is
/// final for the process.
MStatus makeGlContextCurrent(std::string* error = nullptr);

/// True once the context exists.
bool glContextExists();

/// Binds an offscreen colour and depth target of width x height pixels for drawing (reused
/// while the size stays), and sets the GL viewport to cover it. Needs the context.
MStatus bindOffscreenTarget(int width, int height, std::string* error = nullptr);

/// Reads the bound target as RGBA bytes, rows bottom-up.
MStatus readOffscreenPixels(int width, int height, std::vector<unsigned char>* rgba);

/// The X display the context uses (":0" …), empty before the context exists.
std::string glDisplayName();

}  // namespace mhost
