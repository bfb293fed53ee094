#pragma once
// The crowd of the render export benchmarks as MEL (sourced on a new scene; the settings node is
// "throngGlobal"). sixtyJointCrowd($count): one agent type "Agent_bench" of 60 joints (five
// chains below the root) with a baked action, its geometry group of five 64-vertex planes each
// skinned to all 60 joints (vertex v wholly to joint v % 60, so every bone moves every plane), and
// $count agents placed.

namespace benchrig {

constexpr const char* kSixtyJointCrowdMel = R"MEL(
global proc sixtyJointCrowd(int $count)
{
    createNode HrdGlobal -n throngGlobal;
    group -em -n Throng_Contents;
    createNode HrdAgentGroup -n Agent_bench -p Throng_Contents;
    group -em -n Setup_bench -p Agent_bench;
    group -em -n OriginalAgent_bench -p Agent_bench;
    select -cl;
    joint -n j0 -p 0 9 0;
    int $made = 1;
    int $chain;
    for ($chain = 0; $chain < 5; $chain++) {
        select -r j0;
        int $k;
        for ($k = 1; $k <= 12 && $made < 60; $k++) {
            joint -n ("j" + $made) -p ($chain - 2) (9 + $k) 0;
            $made++;
        }
    }
    parent j0 Setup_bench;
    setKeyframe -t 1 -v 0 -itt linear -ott linear -at rx j1;
    setKeyframe -t 24 -v 20 -itt linear -ott linear -at rx j1;
    select -r Setup_bench OriginalAgent_bench;
    HrdCreateOAgentCmd;
    select -r Setup_bench;
    string $baked = `HrdCreateActionCmd`;
    rename $baked "walk_action_1";
    group -em -n benchBox -p OriginalAgent_bench;
    createNode HrdBoundBox -n benchBoxShape -p benchBox;
    setAttr benchBox.scale 2 18 2;

    group -em -n Geometry_bench -p Agent_bench;
    string $joints[] = `listRelatives -ad -type joint OriginalAgent_bench`;
    int $g;
    for ($g = 0; $g < 5; $g++) {
        string $mesh = "part" + $g;
        polyPlane -n $mesh -w 2 -h 2 -sx 7 -sy 7;
        parent $mesh Geometry_bench;
        string $cmd = "skinCluster -n " + $mesh + "Skin";
        for ($j in $joints) $cmd = $cmd + " " + $j;
        eval ($cmd + " " + $mesh);
        int $v;
        for ($v = 0; $v < 64; $v++) {
            setAttr ($mesh + "Skin.weightList[" + $v + "].weights[0]") 0;
            setAttr ($mesh + "Skin.weightList[" + $v + "].weights[" + ($v % 60) + "]") 1;
        }
    }
    group -em -n crowd;
    createNode HrdPlace -n crowdShape -p crowd;
    setAttr crowdShape.numOfAgent $count;
    setAttr crowdShape.distance 4;
    HrdPlacementCmd -am 0;
    select -cl;
}
)MEL";

}  // namespace benchrig
