#pragma once
// Internal to engine/physics: Bullet's sequential impulse solver with its contact iterations
// inlined. The system Bullet is built without SIMD, so every row of every iteration (a crowd at a
// stop: ~2,000 rows, ten iterations plus ten split-impulse passes a step) went through two calls
// (a member function, then a function pointer) to its scalar reference code; here the same
// arithmetic in the same order runs in one loop (the dot products and the impulse step in SSE2
// lanes, each component as Bullet computes it), and the split-impulse pass visits only the rows
// with a penetration to recover. The same impulses bit for bit, so the same play; any
// setting these loops do not cover (joints, randomised or interleaved order, rolling friction)
// is left to Bullet's own loops.
#include <btBulletDynamicsCommon.h>

#include <vector>

namespace engine::physics_detail {

class InlineSolver final : public btSequentialImpulseConstraintSolver {
protected:
    btScalar solveSingleIteration(int iteration, btCollisionObject** bodies, int numBodies,
                                  btPersistentManifold** manifolds, int numManifolds, btTypedConstraint** constraints,
                                  int numConstraints, const btContactSolverInfo& info, btIDebugDraw* debugDrawer) override;
    void solveGroupCacheFriendlySplitImpulseIterations(btCollisionObject** bodies, int numBodies,
                                                       btPersistentManifold** manifolds, int numManifolds,
                                                       btTypedConstraint** constraints, int numConstraints,
                                                       const btContactSolverInfo& info,
                                                       btIDebugDraw* debugDrawer) override;

private:
    bool Covers(int numConstraints, const btContactSolverInfo& info) const;
    struct Solved {
        btScalar delta, diagonal;  // a row's change of impulse this iteration, and its diagonal
    };
    static std::vector<int>& Recovering();  // the split-impulse pass's rows with a penetration to recover
    static std::vector<Solved>& SolvedRows();
    bool diagonalsNormal_ = true;  // every row's diagonal in this solve is a normal number
};

// Whether worlds made from now on use it (on by default; tests compare with Bullet's solver).
bool& InlineSolverEnabled();

}  // namespace engine::physics_detail
