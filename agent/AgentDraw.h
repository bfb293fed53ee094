#pragma once
/// How an agent shows itself in the viewport: the values its drawing keeps, the two colour
/// palettes and the primitives that HrdAgent::draw chooses from (skeleton boxes, bound box,
/// physics bodies, cloth, vision pyramid, sound ring, labels, action bars, connection lines and
/// locked-bone markers).
///
/// Every primitive draws with immediate-mode OpenGL inside the host's locator draw and saves and
/// restores the colour, enable, lighting, pixel-mode and current attribute groups around its own
/// drawing. They draw in the agent locator's own space as the host sets it up, except the bound
/// box, the physics bodies, the cloth and the connection lines, which draw in world space
/// (loadWorldModelView, core/GlDraw.h) and leave the matrix as they found it. An unselected
/// agent's skeleton boxes instead go from vertex buffers, by default gathered with the whole
/// crowd's and drawn at the end of the view's refresh (BoneBoxDrawing). Main thread only.

#include <maya/M3dView.h>

#include <cstddef>
#include <cstdint>

class MDagPath;

namespace throng {

class HrdAgent;

/// The values an agent's drawing keeps in the node. The drawing refreshes them from the
/// attributes at each draw of an agent that is neither in bound mode nor dynamic; the bounding
/// box and the sensors read them in between.
struct AgentDrawValues {
  float colour[3] = {0.41f, 0.67f, 1.0f};           ///< from `colorIndex`, set at every draw
  float soundRingColour[3] = {1.0f, 0.2f, 0.2f};   ///< from the sound frequency
  float soundRadius = 1.0f;                        ///< `soundRange` times the agent's scale
  int32_t soundFrequency = 0;                      ///< `soundFreq`
  float visionHalfAngles[2] = {120.0f, 0.0f};      ///< half `visionX` and `visionY`, degrees
};

/// The agent colour palette: the row of `colorIndex` (0 to 14, -1 light grey, any other index
/// the default blue (0.41, 0.67, 1.0)).
void agentPaletteColour(int colorIndex, float rgb[3]);
/// The sound ring palette: the row of a sound frequency (any unlisted value red (1.0, 0.2, 0.2)).
void soundRingPaletteColour(int frequency, float rgb[3]);

/// Sets the agent's colour from the agent palette.
void setAgentColor(HrdAgent& agent, int colorIndex);

/// The skeleton as wire boxes of colour `rgb`, one unit cube in each drawn bone's shape frame, with
/// the markers of posed, colliding and target bones.
void drawBoneBoxesWire(const HrdAgent& agent, const float rgb[3]);
/// The skeleton as lit solid boxes in the agent's colour.
void drawBoneBoxesShaded(const HrdAgent& agent);

/// How an unselected agent draws its boxes. Wire boxes give the same picture every way; lit
/// faces from the crowd's buffer may round a pixel on a face edge to the other face.
enum class BoneBoxDrawing {
  kImmediate,     ///< a matrix and a cube a box, as a selected agent draws
  kAgentBuffers,  ///< wire boxes from one vertex buffer an agent, in its own draw
                  ///< (drawBoneBoxesBuffered); lit faces the immediate way
  kCrowdBuffer,   ///< wire boxes and lit faces gathered through a refresh of the view and drawn
                  ///< at its end in a few calls for the whole crowd (the default); an agent drawn
                  ///< outside a refresh draws as with kAgentBuffers
};
void setBoneBoxDrawing(BoneBoxDrawing drawing);
BoneBoxDrawing boneBoxDrawing();

/// The same picture as drawBoneBoxesWire (with `rgb`), the agent's boxes gathered in its locator
/// space into one vertex buffer and drawn in one call (the posed-bone points in a second). With
/// `rgb` null it draws the lit boxes of drawBoneBoxesShaded, whose face edges can round a pixel
/// differently: the agent's draw uses the wire form only. Answers false, drawing nothing, where it does not
/// apply: the drawing is kImmediate, a context before OpenGL 1.5, or a render mode other than
/// drawing (picking); the caller then draws the immediate way.
bool drawBoneBoxesBuffered(const HrdAgent& agent, const float rgb[3]);

/// The panel whose refreshes gather the crowd: the host's perspective view.
constexpr const char* kCrowdDrawPanel = "modelPanel4";
/// Adds the view's pre- and post-render callbacks (MUiMessage) through which the unselected
/// agents leave themselves (wire boxes, or lit faces in shaded views) at the start of a refresh
/// and have their boxes drawn at its end, in the agents' drawing order: the boxes' matrices
/// worked out in the host's thread pool, those wholly outside the view left out, the rest drawn
/// from one vertex buffer a chunk of about 65,536 boxes and a call for each run of agents of one
/// colour (wire lines, then the posed-bone points, then lit triangles). Once added, answers true
/// at once; false in a host without that view. An agent's creation and every agent's draw call
/// it; the plug-in's unload calls detachCrowdDrawFromViews. Picking and selected agents keep the
/// immediate way in their own draw; so does everything but the skeleton's boxes.
bool attachCrowdDrawToViews();
void detachCrowdDrawFromViews();
/// Whether the crowd's draw leaves out the boxes wholly outside the view volume (on by default;
/// the picture is the same either way).
void setCrowdViewCulling(bool on);
bool crowdViewCulling();
/// How many boxes a chunk of the crowd's draw (one set of buffers) has room for: 65,536 unless
/// set otherwise (at least 1; an agent with more boxes is a chunk of its own).
void setCrowdChunkBoxes(size_t boxes);
/// What the last refresh's crowd draw did: the agents that left their boxes, the boxes drawn and
/// those left out as outside the view, and the OpenGL draw calls that drew them.
struct CrowdDrawCounts {
  int agents = 0;
  int boxes = 0;
  int boxesOutside = 0;
  int drawCalls = 0;
};
CrowdDrawCounts lastCrowdDrawCounts();

/// The agent type's bound box around the agent, in world space; white when selected.
void drawBoundBoxWire(const HrdAgent& agent, M3dView& view, const MDagPath& path, M3dView::DisplayStatus status);
/// The root body and every bone body of its own, while the agent is dynamic: lit solid boxes in
/// the agent's colour, or wire boxes (white when selected).
void drawPhysicsBodiesShaded(const HrdAgent& agent, M3dView& view, const MDagPath& path);
void drawPhysicsBodiesWire(const HrdAgent& agent, M3dView& view, const MDagPath& path,
                           M3dView::DisplayStatus status);
/// The cloth meshes, lit in the agent's colour or (with `wire`) as wire triangles, white when
/// selected. A mesh whose buffers do not hold what its triangle count says is left out.
void drawClothMeshes(const HrdAgent& agent, M3dView& view, const MDagPath& path, M3dView::DisplayStatus status,
                     bool wire);

/// The vision pyramid in green, 500 units deep along +z, from the vision half angles.
void drawVisionPyramid(const HrdAgent& agent);
/// The sound ring: its colour from the sound frequency, then a 20-point ring of the sound radius.
void drawSoundRing(HrdAgent& agent);
/// "ID in Place: ", "Agent ID: ", "HP: " and "MP: " texts.
void drawAgentLabels(const HrdAgent& agent);
/// The names, percentages and progress bars of the current (and, in a transition, the target)
/// action, flat on the ground at the front of the bound box.
void drawActionLabel(const HrdAgent& agent);
/// Magenta lines from the agent to every locator downstream of it in the dependency graph.
void drawConnectionLines(const HrdAgent& agent, M3dView& view, const MDagPath& path);
/// Three red rings of radius 2 at each locked bone.
void drawLockedBoneMarkers(const HrdAgent& agent);

}  // namespace throng
