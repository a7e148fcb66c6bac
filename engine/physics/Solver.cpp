#include "engine/physics/Solver.h"

#include <algorithm>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine::physics_detail {

bool& InlineSolverEnabled() {
    static bool on = true;
    return on;
}

namespace {

// A row's residual as Bullet reports it (only compared with the residual threshold): computed in
// double as there. A zero change on a row with a finite, nonzero diagonal is exactly zero.
inline btScalar Residual(btScalar deltaImpulse, btScalar jacDiagABInv) {
    if (deltaImpulse == btScalar(0) && std::isnormal(jacDiagABInv)) return btScalar(0);
    return static_cast<btScalar>(deltaImpulse * (1. / jacDiagABInv));
}

#if defined(__SSE2__)
inline __m128 Lanes(const btVector3& v) { return _mm_loadu_ps(&v.x()); }
#endif

// Bullet's scalar reference rows, term for term (the order of every operation is kept, so the
// floats come out the same). The contact and friction rows return their change of impulse, the
// split-impulse row its residual.
inline btScalar DeltaImpulse(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c) {
    btScalar deltaImpulse = c.m_rhs - btScalar(c.m_appliedImpulse) * c.m_cfm;
#if defined(__SSE2__)
    // The four dot products side by side: each lane is one product's x, y and z, summed
    // (x + y) + z as btVector3::dot does, then the two of each body added.
    const __m128 p0 = _mm_mul_ps(Lanes(c.m_contactNormal1), Lanes(a.m_deltaLinearVelocity));
    const __m128 p1 = _mm_mul_ps(Lanes(c.m_relpos1CrossNormal), Lanes(a.m_deltaAngularVelocity));
    const __m128 p2 = _mm_mul_ps(Lanes(c.m_contactNormal2), Lanes(b.m_deltaLinearVelocity));
    const __m128 p3 = _mm_mul_ps(Lanes(c.m_relpos2CrossNormal), Lanes(b.m_deltaAngularVelocity));
    const __m128 xy01 = _mm_unpacklo_ps(p0, p1), xy23 = _mm_unpacklo_ps(p2, p3);
    const __m128 z01 = _mm_unpackhi_ps(p0, p1), z23 = _mm_unpackhi_ps(p2, p3);
    const __m128 dots = _mm_add_ps(_mm_add_ps(_mm_movelh_ps(xy01, xy23), _mm_movehl_ps(xy23, xy01)),
                                   _mm_movelh_ps(z01, z23));
    const __m128 pairs = _mm_add_ps(dots, _mm_shuffle_ps(dots, dots, _MM_SHUFFLE(2, 3, 0, 1)));
    const btScalar deltaVel1Dotn = _mm_cvtss_f32(pairs);
    const btScalar deltaVel2Dotn = _mm_cvtss_f32(_mm_movehl_ps(pairs, pairs));
#else
    const btScalar deltaVel1Dotn = c.m_contactNormal1.dot(a.internalGetDeltaLinearVelocity()) +
                                   c.m_relpos1CrossNormal.dot(a.internalGetDeltaAngularVelocity());
    const btScalar deltaVel2Dotn = c.m_contactNormal2.dot(b.internalGetDeltaLinearVelocity()) +
                                   c.m_relpos2CrossNormal.dot(b.internalGetDeltaAngularVelocity());
#endif
    deltaImpulse -= deltaVel1Dotn * c.m_jacDiagABInv;
    deltaImpulse -= deltaVel2Dotn * c.m_jacDiagABInv;
    return deltaImpulse;
}

#if defined(__SSE2__)
// btSolverBody::internalApplyImpulse (and its push twin) with the linear part (normal * inverse
// mass) formed here, in four lanes: every component is its own product and sum, in the same
// order, so the same floats; the fourth lane of the velocities is left as it was.
inline void AddImpulse(const btSolverBody& body, btVector3& linear, btVector3& angular, const btVector3& normal,
                       const btVector3& angularComponent, btScalar impulse) {
    if (!body.m_originalBody) return;
    const __m128 xyz = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
    const __m128 magnitude = _mm_set1_ps(impulse);
    // linearComponent * impulseMagnitude * m_linearFactor, linearComponent = normal * invMass
    const __m128 dv = _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(Lanes(normal), Lanes(body.m_invMass)), magnitude),
                                 Lanes(body.m_linearFactor));
    // angularComponent * (impulseMagnitude * m_angularFactor)
    const __m128 dw = _mm_mul_ps(Lanes(angularComponent), _mm_mul_ps(magnitude, Lanes(body.m_angularFactor)));
    _mm_storeu_ps(linear.m_floats, _mm_add_ps(Lanes(linear), _mm_and_ps(dv, xyz)));
    _mm_storeu_ps(angular.m_floats, _mm_add_ps(Lanes(angular), _mm_and_ps(dw, xyz)));
}

inline void Apply(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c, btScalar deltaImpulse) {
    AddImpulse(a, a.m_deltaLinearVelocity, a.m_deltaAngularVelocity, c.m_contactNormal1, c.m_angularComponentA,
               deltaImpulse);
    AddImpulse(b, b.m_deltaLinearVelocity, b.m_deltaAngularVelocity, c.m_contactNormal2, c.m_angularComponentB,
               deltaImpulse);
}

inline void ApplyPush(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c, btScalar deltaImpulse) {
    AddImpulse(a, a.m_pushVelocity, a.m_turnVelocity, c.m_contactNormal1, c.m_angularComponentA, deltaImpulse);
    AddImpulse(b, b.m_pushVelocity, b.m_turnVelocity, c.m_contactNormal2, c.m_angularComponentB, deltaImpulse);
}
#else
inline void Apply(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c, btScalar deltaImpulse) {
    a.internalApplyImpulse(c.m_contactNormal1 * a.internalGetInvMass(), c.m_angularComponentA, deltaImpulse);
    b.internalApplyImpulse(c.m_contactNormal2 * b.internalGetInvMass(), c.m_angularComponentB, deltaImpulse);
}

inline void ApplyPush(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c, btScalar deltaImpulse) {
    a.internalApplyPushImpulse(c.m_contactNormal1 * a.internalGetInvMass(), c.m_angularComponentA, deltaImpulse);
    b.internalApplyPushImpulse(c.m_contactNormal2 * b.internalGetInvMass(), c.m_angularComponentB, deltaImpulse);
}
#endif

inline btScalar RowLowerLimit(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c) {
    btScalar deltaImpulse = DeltaImpulse(a, b, c);
    const btScalar sum = btScalar(c.m_appliedImpulse) + deltaImpulse;
    if (sum < c.m_lowerLimit) {
        deltaImpulse = c.m_lowerLimit - c.m_appliedImpulse;
        c.m_appliedImpulse = c.m_lowerLimit;
    } else {
        c.m_appliedImpulse = sum;
    }
    Apply(a, b, c, deltaImpulse);
    return deltaImpulse;
}

inline btScalar RowGeneric(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c) {
    btScalar deltaImpulse = DeltaImpulse(a, b, c);
    const btScalar sum = btScalar(c.m_appliedImpulse) + deltaImpulse;
    if (sum < c.m_lowerLimit) {
        deltaImpulse = c.m_lowerLimit - c.m_appliedImpulse;
        c.m_appliedImpulse = c.m_lowerLimit;
    } else if (sum > c.m_upperLimit) {
        deltaImpulse = c.m_upperLimit - c.m_appliedImpulse;
        c.m_appliedImpulse = c.m_upperLimit;
    } else {
        c.m_appliedImpulse = sum;
    }
    Apply(a, b, c, deltaImpulse);
    return deltaImpulse;
}

inline btScalar RowSplitPenetration(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c) {
    btScalar deltaImpulse = 0.f;
    if (c.m_rhsPenetration) {
        deltaImpulse = c.m_rhsPenetration - btScalar(c.m_appliedPushImpulse) * c.m_cfm;
        const btScalar deltaVel1Dotn =
            c.m_contactNormal1.dot(a.internalGetPushVelocity()) + c.m_relpos1CrossNormal.dot(a.internalGetTurnVelocity());
        const btScalar deltaVel2Dotn =
            c.m_contactNormal2.dot(b.internalGetPushVelocity()) + c.m_relpos2CrossNormal.dot(b.internalGetTurnVelocity());
        deltaImpulse -= deltaVel1Dotn * c.m_jacDiagABInv;
        deltaImpulse -= deltaVel2Dotn * c.m_jacDiagABInv;
        const btScalar sum = btScalar(c.m_appliedPushImpulse) + deltaImpulse;
        if (sum < c.m_lowerLimit) {
            deltaImpulse = c.m_lowerLimit - c.m_appliedPushImpulse;
            c.m_appliedPushImpulse = c.m_lowerLimit;
        } else {
            c.m_appliedPushImpulse = sum;
        }
        ApplyPush(a, b, c, deltaImpulse);
    }
    return Residual(deltaImpulse, c.m_jacDiagABInv);
}

}  // namespace

// Scratch kept for the thread's life (a scene load makes a new solver; these keep their room).
std::vector<int>& InlineSolver::Recovering() {
    static thread_local std::vector<int> rows;
    return rows;
}

std::vector<InlineSolver::Solved>& InlineSolver::SolvedRows() {
    static thread_local std::vector<Solved> rows;
    return rows;
}

bool InlineSolver::Covers(int numConstraints, const btContactSolverInfo& info) const {
    return numConstraints == 0 && m_tmpSolverNonContactConstraintPool.size() == 0 &&
           m_tmpSolverContactRollingFrictionConstraintPool.size() == 0 &&
           !(info.m_solverMode & (SOLVER_RANDMIZE_ORDER | SOLVER_INTERLEAVE_CONTACT_AND_FRICTION_CONSTRAINTS));
}

btScalar InlineSolver::solveSingleIteration(int iteration, btCollisionObject** bodies, int numBodies,
                                            btPersistentManifold** manifolds, int numManifolds,
                                            btTypedConstraint** constraints, int numConstraints,
                                            const btContactSolverInfo& info, btIDebugDraw* debugDrawer) {
    if (!Covers(numConstraints, info))
        return btSequentialImpulseConstraintSolver::solveSingleIteration(
            iteration, bodies, numBodies, manifolds, numManifolds, constraints, numConstraints, info, debugDrawer);
    if (iteration >= info.m_numIterations || m_tmpSolverBodyPool.size() == 0) return 0.f;
    btSolverBody* pool = &m_tmpSolverBodyPool[0];
    const int contacts = m_tmpSolverContactConstraintPool.size();
    const int frictions = m_tmpSolverContactFrictionConstraintPool.size();
    // A solve's diagonals stay as set up: whether every one is normal is seen once.
    if (iteration == 0) {
        diagonalsNormal_ = true;
        for (int j = 0; j < contacts; ++j)
            diagonalsNormal_ &= std::isnormal(m_tmpSolverContactConstraintPool[j].m_jacDiagABInv);
        for (int j = 0; j < frictions; ++j)
            diagonalsNormal_ &= std::isnormal(m_tmpSolverContactFrictionConstraintPool[j].m_jacDiagABInv);
    }
    std::vector<Solved>& kept = SolvedRows();
    const size_t rows = static_cast<size_t>(contacts + frictions);
    if (kept.size() < rows) kept.resize(std::max(rows, 2 * kept.size()));  // grows, never shrinks
    Solved* solved = kept.data();
    int n = 0;
    btScalar unfinite = 0.f;  // NaN once some row's change is not finite
    // Every contact row, then every friction row (its limits from its contact's impulse).
    for (int j = 0; j < contacts; ++j) {
        const btSolverConstraint& c = m_tmpSolverContactConstraintPool[m_orderTmpConstraintPool[j]];
        const btScalar delta = RowLowerLimit(pool[c.m_solverBodyIdA], pool[c.m_solverBodyIdB], c);
        solved[n++] = {delta, c.m_jacDiagABInv};
        unfinite += delta * 0.f;
    }
    for (int j = 0; j < frictions; ++j) {
        btSolverConstraint& c = m_tmpSolverContactFrictionConstraintPool[m_orderFrictionConstraintPool[j]];
        const btScalar totalImpulse = m_tmpSolverContactConstraintPool[c.m_frictionIndex].m_appliedImpulse;
        if (totalImpulse > btScalar(0)) {
            c.m_lowerLimit = -(c.m_friction * totalImpulse);
            c.m_upperLimit = c.m_friction * totalImpulse;
            const btScalar delta = RowGeneric(pool[c.m_solverBodyIdA], pool[c.m_solverBodyIdB], c);
            solved[n++] = {delta, c.m_jacDiagABInv};
            unfinite += delta * 0.f;
        }
    }
    // Bullet's largest squared residual, folded row by row in the same order (btMax, so a NaN
    // resets it). It is only compared with the residual threshold: with every diagonal normal and
    // every change finite no residual is NaN, so once it is above the threshold no later row can
    // bring it back, and the rest is not worked out (the value returned may then be lower than
    // Bullet's, never on the other side of the threshold).
    const bool mayBeNaN = !diagonalsNormal_ || unfinite != unfinite;
    const btScalar threshold = info.m_leastSquaresResidualThreshold;
    btScalar leastSquaresResidual = 0.f;
    for (int k = 0; k < n; ++k) {
        const btScalar residual = Residual(solved[k].delta, solved[k].diagonal);
        leastSquaresResidual = btMax(leastSquaresResidual, residual * residual);
        if (!mayBeNaN && leastSquaresResidual > threshold) break;
    }
    return leastSquaresResidual;
}

void InlineSolver::solveGroupCacheFriendlySplitImpulseIterations(btCollisionObject** bodies, int numBodies,
                                                                 btPersistentManifold** manifolds, int numManifolds,
                                                                 btTypedConstraint** constraints, int numConstraints,
                                                                 const btContactSolverInfo& info,
                                                                 btIDebugDraw* debugDrawer) {
    if (!Covers(numConstraints, info))
        return btSequentialImpulseConstraintSolver::solveGroupCacheFriendlySplitImpulseIterations(
            bodies, numBodies, manifolds, numManifolds, constraints, numConstraints, info, debugDrawer);
    if (!info.m_splitImpulse) return;
    // Only rows with a penetration to recover do anything here (a tenth of them at a packed stop);
    // every other row's change is zero and, over a normal diagonal, so is its residual. Those
    // rows are listed once (their penetration and diagonal stay as set up) and passed over. A
    // zero residual leaves Bullet's running maximum as it is, except after a NaN, which it
    // replaces (btMax(NaN, 0) is 0): that is done where the passed-over rows were.
    const int contacts = m_tmpSolverContactConstraintPool.size();
    std::vector<int>& recovering = Recovering();
    recovering.clear();
    for (int j = 0; j < contacts; ++j) {
        const btSolverConstraint& c = m_tmpSolverContactConstraintPool[m_orderTmpConstraintPool[j]];
        if (c.m_rhsPenetration != btScalar(0) || !std::isnormal(c.m_jacDiagABInv)) recovering.push_back(j);
    }
    const bool passedAfterLast = recovering.empty() ? contacts > 0 : recovering.back() != contacts - 1;
    for (int iteration = 0; iteration < info.m_numIterations; ++iteration) {
        btScalar leastSquaresResidual = 0.f;
        int previous = -1;
        for (const int j : recovering) {
            if (j != previous + 1 && leastSquaresResidual != leastSquaresResidual) leastSquaresResidual = 0.f;
            previous = j;
            const btSolverConstraint& c = m_tmpSolverContactConstraintPool[m_orderTmpConstraintPool[j]];
            const btScalar residual =
                RowSplitPenetration(m_tmpSolverBodyPool[c.m_solverBodyIdA], m_tmpSolverBodyPool[c.m_solverBodyIdB], c);
            leastSquaresResidual = btMax(leastSquaresResidual, residual * residual);
        }
        if (passedAfterLast && leastSquaresResidual != leastSquaresResidual) leastSquaresResidual = 0.f;
        if (leastSquaresResidual <= info.m_leastSquaresResidualThreshold || iteration >= info.m_numIterations - 1) break;
    }
}

}  // namespace engine::physics_detail
