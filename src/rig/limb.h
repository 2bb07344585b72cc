// limb: one mesh of a rig as a figure. The limb is a chain of the rig's
// bones that the mesh is weighted on, each bone starting where the one
// before it ends; the figure's joints are the chain's, its mesh, weights and
// sprite are the rig's own, its outline the mesh's boundary.
//
// Weights on bones outside the chain are folded in, then each vertex's
// weights are divided by their sum:
//   a bone below chain bone k in the hierarchy  ->  bone k (the lowest such k)
//   a bone above the chain's first bone, or one without length  ->  bone 1
//   any other bone  ->  dropped
// The first bone never moves in the comparison's poses, so the second rule
// changes nothing a user would see.
#ifndef LIMB_H
#define LIMB_H

#include <string>  // std::string
#include <vector>  // std::vector

#include "figure/figure.h"  // FigureData
#include "rig/rig.h"        // Rig, RigMesh

// ---------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------

static const double CHAIN_GAP = 0.05;  // of the bone before: how far a bone may start from its end

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

bool find_chain(const Rig &rig, const RigMesh &mesh, std::vector<int> *chain, std::string *problem);
// The longest run of the mesh's weighted bones that have a length, each
// starting within CHAIN_GAP of its length from the end of the one before.
// False, with the problem, when the longest is a single bone or two runs
// are equally long (naming both).

bool chain_by_names(const Rig &rig, const std::vector<std::string> &names, std::vector<int> *chain,
                    std::string *problem);
// The bones named, in that order, checked to have a length and to join.

std::string chain_text(const Rig &rig, const std::vector<int> &chain);
// "Hip/Chest/LeftArm > LeftForearm > LeftHand": the first bone with the
// bones above it, then the others by name.

bool make_limb(const Rig &rig, const RigMesh &mesh, const std::vector<int> &chain, const std::string &out_file,
               FigureData *figure, std::string *problem);
// The figure of the mesh on the chain: joints, outline, mesh, folded
// weights and, where the mesh has a sprite, uv and its texture's path
// relative to out_file. Default blend and limit, the mesh's name. False,
// with the problem, for a mesh in more than one piece or with a hole, a
// triangle of no area, a vertex left with no weight, or a chain bone with a
// feature the importer does not take.

#endif
