// laplacian: the matrices a triangle mesh gives for smoothing and diffusion
// over it, as Eigen sparse matrices.
//
// The cotangent Laplacian (the stiffness matrix of linear finite elements,
// Pinkall and Polthier 1993, "Computing discrete minimal surfaces and their
// conjugates"), as a positive semi-definite matrix:
//
//   L_ij = -(cot a_ij + cot b_ij) / 2   for an edge ij, a_ij and b_ij the
//                                       angles opposite it (one on the
//                                       outline)
//   L_ii = -sum over j != i of L_ij
//
// so that w^T L w is the Dirichlet energy of the piecewise linear w. The
// uniform (graph) Laplacian: L_ij = -1 for an edge, L_ii the number of edges
// at i. Both have rows that sum to 0. The lumped mass matrix is diagonal:
// M_ii is a third of the area of the triangles around vertex i.
#ifndef LAPLACIAN_H
#define LAPLACIAN_H

#include <Eigen/SparseCore>  // Eigen::SparseMatrix

#include "mesh/mesh.h"  // Mesh

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

typedef Eigen::SparseMatrix<double> SparseMatrix;

// ---------------------------------------------------------------------------
// Functions
// ---------------------------------------------------------------------------

SparseMatrix cotangent_laplacian(const Mesh &mesh);
// The cotangent Laplacian above, vertices x vertices. The triangles may run
// either way round; a degenerate triangle (zero area) is a fault of the mesh
// and gives infinite entries.

SparseMatrix uniform_laplacian(const Mesh &mesh);
// The graph Laplacian of the triangles' edges, vertices x vertices.

SparseMatrix lumped_mass(const Mesh &mesh);
// The diagonal of a third of the incident triangles' areas, vertices x
// vertices.

#endif
