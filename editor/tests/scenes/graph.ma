// A transition graph of one agent type "walker" for the editor tests: three states and four
// action shells placed in the map (shear x and y), and an agent info node tracing an agent that
// plays "walk" (current and next), blends "jump" by 2 and heads for "sit".
//
//   idle (-12, 8) --> walk (0, 8) --> run (12, 8) --> sit (12, -10) --> rest (0, -10)
//   jump (-12, -2), blended;  fly (12, -2) --blend--> walk;  no action node named "fly"
//   idle <--> wave (-12, -10), a loop
createNode HrdGlobal -n throngGlobal;
setAttr -type "string" throngGlobal.activeAgentName "walker";
group -em -n Throng_Contents;
createNode HrdAgentGroup -n Agent_walker -p Throng_Contents;
group -em -n Actions_walker -p Agent_walker;
createNode HrdAction -n walk_action_1 -p Actions_walker;
createNode HrdAction -n jump_action_1 -p Actions_walker;
createNode HrdAction -n sit_action_1 -p Actions_walker;
group -em -n Graph_walker -p Agent_walker;
createNode HrdState -n idle_state_1 -p Graph_walker;
setAttr idle_state_1.shear -12 8 0;
setAttr idle_state_1.colorId 12;
createNode HrdState -n run_state_1 -p Graph_walker;
setAttr run_state_1.shear 12 8 0;
setAttr run_state_1.colorId 15;
createNode HrdState -n rest_state_1 -p Graph_walker;
setAttr rest_state_1.shear 0 -10 0;
setAttr rest_state_1.colorId 3;
setAttr rest_state_1.ready 1;
createNode HrdActionShell -n walk_actionShell_1 -p Graph_walker;
setAttr walk_actionShell_1.shear 0 8 0;
createNode HrdActionShell -n jump_actionShell_1 -p Graph_walker;
setAttr jump_actionShell_1.shear -12 -2 0;
createNode HrdActionShell -n fly_actionShell_1 -p Graph_walker;
setAttr fly_actionShell_1.shear 12 -2 0;
createNode HrdActionShell -n sit_actionShell_1 -p Graph_walker;
setAttr sit_actionShell_1.shear 12 -10 0;
createNode HrdActionShell -n wave_actionShell_1 -p Graph_walker;
setAttr wave_actionShell_1.shear -12 -10 0;
connectAttr idle_state_1.exitAction walk_actionShell_1.input;
connectAttr idle_state_1.exitAction wave_actionShell_1.input;
connectAttr wave_actionShell_1.output idle_state_1.entryAction[0];
connectAttr walk_actionShell_1.output run_state_1.entryAction[0];
connectAttr run_state_1.exitAction sit_actionShell_1.input;
connectAttr sit_actionShell_1.output rest_state_1.entryAction[0];
connectAttr fly_actionShell_1.output walk_actionShell_1.blends[0];
createNode HrdAgentInfo -n traceInfo;
setAttr -type "string" traceInfo.currentA "walk";
setAttr -type "string" traceInfo.nextA "walk";
setAttr -type "string" traceInfo.targetA "sit";
setAttr traceInfo.phase 0.5;
setAttr traceInfo.nbBlend 1;
setAttr -type "string" traceInfo.blendA[0] "jump";
setAttr traceInfo.blendAct[0] 2;
select -cl;
