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
//
// The contact rows are set up here too (Bullet's convertContact with its row setups inlined:
// the same floats in the same order, so the same rows), and the world's islands are built and
// handed to the solver as Bullet's island manager does, with the manifolds sorted by keys worked
// out once instead of three pointer walks a comparison (the same sort, so the same order, ties
// included).
#include <btBulletDynamicsCommon.h>

#include <vector>

namespace engine::physics_detail {

// Whether solvers made from now on set their contact rows up themselves (on by default; tests
// compare with Bullet's setup).
bool& InlineContactSetupEnabled();
// Whether that setup runs in SSE2 lanes where the build has them (on by default; tests compare
// the two forms).
bool& ContactSetupInLanes();

class InlineSolver final : public btSequentialImpulseConstraintSolver {
protected:
    void convertContacts(btPersistentManifold** manifolds, int numManifolds, const btContactSolverInfo& info) override;
    btScalar solveSingleIteration(int iteration, btCollisionObject** bodies, int numBodies,
                                  btPersistentManifold** manifolds, int numManifolds, btTypedConstraint** constraints,
                                  int numConstraints, const btContactSolverInfo& info, btIDebugDraw* debugDrawer) override;
    void solveGroupCacheFriendlySplitImpulseIterations(btCollisionObject** bodies, int numBodies,
                                                       btPersistentManifold** manifolds, int numManifolds,
                                                       btTypedConstraint** constraints, int numConstraints,
                                                       const btContactSolverInfo& info,
                                                       btIDebugDraw* debugDrawer) override;

private:
    // One manifold's rows, for the settings the setup below covers (else Bullet's own).
    void ConvertContact(btPersistentManifold* manifold, const btContactSolverInfo& info);
    void SetupContactRow(btSolverConstraint& row, btSolverBody& a, btSolverBody& b, btManifoldPoint& cp,
                         const btContactSolverInfo& info, const btVector3& relPos1, const btVector3& relPos2);
    void AddFrictionRow(const btVector3& axis, int idA, int idB, int contactRow, btManifoldPoint& cp,
                        const btVector3& relPos1, const btVector3& relPos2, const btContactSolverInfo& info);
    // The same rows with the vector arithmetic in SSE2 lanes (each component as Bullet computes it).
    void ContactRowsInLanes(btPersistentManifold* manifold, int idA, int idB, const btContactSolverInfo& info);
    int SolverBodyId(btCollisionObject& body, btScalar timeStep);
    const bool ownSetup_ = InlineContactSetupEnabled();
    const bool lanes_ = ContactSetupInLanes();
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
// Bullet's solveConstraints for a world without joints: its islands built and solved in Bullet's
// order and batches. False, having done nothing, for a world this does not cover (joints, islands
// not split): the caller runs Bullet's own.
bool SolveIslands(btDiscreteDynamicsWorld& world, btContactSolverInfo& info);
// Whether worlds made from now on solve their islands this way (on by default).
bool& OwnIslandsEnabled();

}  // namespace engine::physics_detail
