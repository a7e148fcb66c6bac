/*
 * Runs the contact part of a physics step on top of Bullet's sequential impulse solver, with the
 * same float results but fewer calls. SolveIslands settles which islands sleep, sorts the contact
 * manifolds by island and hands them in batches to the solver's solveGroup. Inside such a solve,
 * convertContacts must first turn each manifold point into a contact row and a friction row; the
 * iteration methods then sweep those rows again and again. Rows affect one another through the
 * delta and push velocities of the solver bodies they share. Each stage checks whether its case is
 * one it handles and otherwise passes the whole call, or one manifold, to Bullet's own code.
 * Scratch arrays are kept per thread, so their contents mean nothing from one solve to the next.
 */
#include "engine/physics/Solver.h"

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>

#include <algorithm>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine::physics_detail {

// The switch is returned by reference, so assigning to the result changes it for every later
// reader in the process. It starts on, as do the three switches that follow.
bool& InlineSolverEnabled() {
    static bool on = true;
    return on;
}

bool& InlineContactSetupEnabled() {
    static bool on = true;
    return on;
}

bool& ContactSetupInLanes() {
    static bool on = true;
    return on;
}

bool& OwnIslandsEnabled() {
    static bool on = true;
    return on;
}

namespace {

// A row's residual as Bullet reports it (only compared with the residual threshold): computed in
// double as there. A zero change on a row with a finite, nonzero diagonal is exactly zero.
inline btScalar Residual(btScalar deltaImpulse, btScalar jacDiagABInv) {
    // The diagonal must be tested as well as the change: with a diagonal of 0 the full formula
    // gives 0 * infinity, which is NaN, and the shortcut would hide that.
    if (deltaImpulse == btScalar(0) && std::isnormal(jacDiagABInv)) return btScalar(0);
    // Dividing by the diagonal turns an impulse back into a velocity: a change of 0.5 over a
    // diagonal of 0.25 is a residual of 2. The double literal keeps the division and the product
    // in double, with one rounding to float at the end.
    return static_cast<btScalar>(deltaImpulse * (1. / jacDiagABInv));
}

#if defined(__SSE2__)
// Loads four floats, the unused fourth one included, from any alignment. Whoever stores a result
// must therefore deal with the fourth lane.
inline __m128 Lanes(const btVector3& v) { return _mm_loadu_ps(&v.x()); }
#endif

// The pieces of Bullet's contact-row setup that are plain scalars, shared by the lane and the
// scalar setup (each in Bullet's order of operations, so both give Bullet's floats).

// The point's own softness where it has one, else the solver's; cfm comes back per time step.
inline void ContactCfmErp(const btManifoldPoint& cp, const btContactSolverInfo& info, btScalar invTimeStep,
                          btScalar& cfm, btScalar& erp) {
    // Solver-wide values come first, so a point that carries only one of the two flags below keeps
    // the solver's value for the other.
    cfm = info.m_globalCfm;
    erp = info.m_erp2;
    if (cp.m_contactPointFlags & (BT_CONTACT_FLAG_HAS_CONTACT_CFM | BT_CONTACT_FLAG_HAS_CONTACT_ERP)) {
        // The point's own softness values win over stiffness and damping: when either flag is set,
        // the spring branch is not looked at.
        if (cp.m_contactPointFlags & BT_CONTACT_FLAG_HAS_CONTACT_CFM) cfm = cp.m_contactCFM;
        if (cp.m_contactPointFlags & BT_CONTACT_FLAG_HAS_CONTACT_ERP) erp = cp.m_contactERP;
    } else if (cp.m_contactPointFlags & BT_CONTACT_FLAG_CONTACT_STIFFNESS_DAMPING) {
        // A spring and damper become an equivalent softness and correction rate. With a step of
        // 0.02, stiffness 1000 and damping 30, the denominator is 20 + 30 = 50, so cfm is 0.02 and
        // erp is 20 / 50 = 0.4.
        btScalar denom = (info.m_timeStep * cp.m_combinedContactStiffness1 + cp.m_combinedContactDamping1);
        // Stiffness and damping both 0 would divide by zero; with this floor erp comes out 0 and
        // cfm very large.
        if (denom < SIMD_EPSILON) denom = SIMD_EPSILON;
        cfm = btScalar(1) / denom;
        erp = (info.m_timeStep * cp.m_combinedContactStiffness1) / denom;
    }
    // Applies to whichever source was chosen above. In the spring example 0.02 * 50 gives 1.
    // ContactRowTargets expects this scaled value and multiplies it by the diagonal.
    cfm *= invTimeStep;
}

// Bullet's restitution curve: nothing below the velocity threshold, never negative.
inline btScalar Restitution(btScalar relVel, const btManifoldPoint& cp, const btContactSolverInfo& info) {
    btScalar restitution = 0.f;
    // A negative relVel means the bodies approach, so the sign is flipped: -4 m/s with a
    // restitution of 0.5 asks for 2 m/s apart. The negated comparison also lets a NaN speed
    // through instead of turning it into 0.
    if (!(btFabs(relVel) < info.m_restitutionVelocityThreshold)) restitution = cp.m_combinedRestitution * -relVel;
    // Separating bodies give a negative product, for example 3 m/s apart at 0.5 gives -1.5, which
    // would pull them together.
    if (restitution <= btScalar(0.)) restitution = 0.f;
    return restitution;
}

// The row's right-hand sides, softness and limits from its relative velocity along the normal.
inline void ContactRowTargets(btSolverConstraint& row, btScalar penetration, btScalar restitution, btScalar relVel,
                              btScalar erp, btScalar cfm, btScalar jac, btScalar invTimeStep,
                              const btContactSolverInfo& info) {
    // Penetration is a signed distance here: positive for a gap, negative for an overlap. The two
    // cases use different targets, a speed limit for a gap and a push apart for an overlap.
    btScalar positionalError = 0.f;
    btScalar velocityError = restitution - relVel;
    if (penetration > 0) {
        positionalError = 0;
        // Bodies may close a gap within the step without being stopped early. With a gap of 0.01,
        // 50 steps a second and an approach of 0.3 m/s, the error is 0.3 - 0.5 = -0.2; the lower
        // limit of 0 then means no impulse at all.
        velocityError -= penetration * invTimeStep;
    } else {
        // An overlap is removed by a fraction erp each step: 0.02 deep at erp 0.2 and 50 steps a
        // second asks for 0.2 m/s.
        positionalError = -penetration * erp * invTimeStep;
    }
    const btScalar penetrationImpulse = positionalError * jac;
    const btScalar velocityImpulse = velocityError * jac;
    // Shallow overlaps are corrected through the ordinary velocity. With split impulse on,
    // overlaps at or beyond the negative threshold go to m_rhsPenetration instead, where the push
    // pass handles them without adding bounce to the real velocity.
    if (!info.m_splitImpulse || (penetration > info.m_splitImpulsePenetrationThreshold)) {
        row.m_rhs = penetrationImpulse + velocityImpulse;
        row.m_rhsPenetration = 0.f;
    } else {
        row.m_rhs = velocityImpulse;
        row.m_rhsPenetration = penetrationImpulse;
    }
    // Multiplied by the diagonal once here, so that each iteration needs only the accumulated
    // impulse times this value.
    row.m_cfm = cfm * jac;
    // A contact can push but not pull, hence the lower limit of 0. RowLowerLimit, which solves
    // contact rows, does not read the upper limit.
    row.m_lowerLimit = 0;
    row.m_upperLimit = 1e10f;
}

// Bullet's scalar reference rows, term for term (the order of every operation is kept, so the
// floats come out the same). The contact and friction rows return their change of impulse, the
// split-impulse row its residual.
inline btScalar DeltaImpulse(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c) {
    // Starts from the target impulse less the softness share of what has been applied so far; the
    // velocity already changed by other rows in this solve is taken off below. The right-hand side
    // was built without those deltas, so they must be counted here.
    btScalar deltaImpulse = c.m_rhs - btScalar(c.m_appliedImpulse) * c.m_cfm;
#if defined(__SSE2__)
    // The four dot products side by side: each lane is one product's x, y and z, summed
    // (x + y) + z as btVector3::dot does, then the two of each body added.
    const __m128 p0 = _mm_mul_ps(Lanes(c.m_contactNormal1), Lanes(a.m_deltaLinearVelocity));
    const __m128 p1 = _mm_mul_ps(Lanes(c.m_relpos1CrossNormal), Lanes(a.m_deltaAngularVelocity));
    const __m128 p2 = _mm_mul_ps(Lanes(c.m_contactNormal2), Lanes(b.m_deltaLinearVelocity));
    const __m128 p3 = _mm_mul_ps(Lanes(c.m_relpos2CrossNormal), Lanes(b.m_deltaAngularVelocity));
    // Transposes the four products: the low unpacks hold the x and y parts and the high unpacks
    // the z parts. After the moves one register holds the four x values, another the four y and a
    // third the four z, in the order p0 to p3. The fourth components are dropped.
    const __m128 xy01 = _mm_unpacklo_ps(p0, p1), xy23 = _mm_unpacklo_ps(p2, p3);
    const __m128 z01 = _mm_unpackhi_ps(p0, p1), z23 = _mm_unpackhi_ps(p2, p3);
    const __m128 dots = _mm_add_ps(_mm_add_ps(_mm_movelh_ps(xy01, xy23), _mm_movehl_ps(xy23, xy01)),
                                   _mm_movelh_ps(z01, z23));
    // Swaps neighbours and adds, so lane 0 becomes product 0 + product 1 (the first body) and lane
    // 2 becomes product 2 + product 3 (the second body).
    const __m128 pairs = _mm_add_ps(dots, _mm_shuffle_ps(dots, dots, _MM_SHUFFLE(2, 3, 0, 1)));
    const btScalar deltaVel1Dotn = _mm_cvtss_f32(pairs);
    const btScalar deltaVel2Dotn = _mm_cvtss_f32(_mm_movehl_ps(pairs, pairs));
#else
    const btScalar deltaVel1Dotn = c.m_contactNormal1.dot(a.internalGetDeltaLinearVelocity()) +
                                   c.m_relpos1CrossNormal.dot(a.internalGetDeltaAngularVelocity());
    const btScalar deltaVel2Dotn = c.m_contactNormal2.dot(b.internalGetDeltaLinearVelocity()) +
                                   c.m_relpos2CrossNormal.dot(b.internalGetDeltaAngularVelocity());
#endif
    // Two separate subtractions, not one of the sum, because adding the velocities first would
    // round differently from Bullet.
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
    // The fixed body has no original body. Many rows may share it, and its deltas must stay as
    // they are.
    if (!body.m_originalBody) return;
    // The arguments run from the highest lane down, so the single 0 clears the fourth lane and the
    // other three pass through the mask unchanged.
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

// Both bodies receive the impulse with the same sign. The opposite direction for the second body
// is already in the row, whose m_contactNormal2 and m_angularComponentB were built from the
// negated axis.
inline void Apply(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c, btScalar deltaImpulse) {
    AddImpulse(a, a.m_deltaLinearVelocity, a.m_deltaAngularVelocity, c.m_contactNormal1, c.m_angularComponentA,
               deltaImpulse);
    AddImpulse(b, b.m_deltaLinearVelocity, b.m_deltaAngularVelocity, c.m_contactNormal2, c.m_angularComponentB,
               deltaImpulse);
}

// Works on the push and turn velocities, a second set of accumulators beside the deltas. Position
// recovery stays apart from the real velocities this way, and Apply must not be used in its place.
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

// Solves one contact row. The limit holds for the accumulated impulse and not for the single
// change, so a later iteration may take back what an earlier one gave: with 3 applied and a change
// of -5, the sum is -2, so the change becomes -3 and the total 0.
inline btScalar RowLowerLimit(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c) {
    btScalar deltaImpulse = DeltaImpulse(a, b, c);
    const btScalar sum = btScalar(c.m_appliedImpulse) + deltaImpulse;
    if (sum < c.m_lowerLimit) {
        // The allowed change has to be worked out from the old total before the total is
        // overwritten on the next line.
        deltaImpulse = c.m_lowerLimit - c.m_appliedImpulse;
        c.m_appliedImpulse = c.m_lowerLimit;
    } else {
        c.m_appliedImpulse = sum;
    }
    Apply(a, b, c, deltaImpulse);
    return deltaImpulse;
}

// Solves a row with limits on both sides, as friction needs. With limits of -2 and 2, 1.5 applied
// and a change of 1, the sum of 2.5 is cut to 2 and only 0.5 is passed to the bodies.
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
    // The change applied is the clamped one, so the bodies' deltas stay in step with
    // m_appliedImpulse.
    Apply(a, b, c, deltaImpulse);
    return deltaImpulse;
}

// The push counterpart of RowLowerLimit: the same clamping, but reading and writing the push and
// turn velocities and m_appliedPushImpulse, so the two passes do not disturb each other's totals.
inline btScalar RowSplitPenetration(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c) {
    btScalar deltaImpulse = 0.f;
    // A right-hand side of 0 marks a row with nothing to recover. It changes neither body, and its
    // residual is that of a zero change.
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
    // Each thread has one list shared by the solvers that run on it. The caller must clear it
    // before use and must not keep the reference across another solve.
    static thread_local std::vector<int> rows;
    return rows;
}

std::vector<InlineSolver::Solved>& InlineSolver::SolvedRows() {
    // Entries beyond those written in the current iteration are left from earlier ones, so readers
    // go by their own count and not by the vector's size.
    static thread_local std::vector<Solved> rows;
    return rows;
}

// True when the solve consists of contact and friction rows alone, swept in the plain order of all
// contacts, then all friction. Joints, rolling friction, a random order or interleaved rows need
// Bullet's own loop. It is asked on every call because the pools differ from one solve to the
// next.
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
    // Contacts are solved only up to m_numIterations, even if the caller goes on longer. The empty
    // pool is caught here because the next line takes the address of its first element.
    if (iteration >= info.m_numIterations || m_tmpSolverBodyPool.size() == 0) return 0.f;
    // A raw pointer is enough because no solver body is added while rows are being iterated.
    btSolverBody* pool = &m_tmpSolverBodyPool[0];
    const int contacts = m_tmpSolverContactConstraintPool.size();
    const int frictions = m_tmpSolverContactFrictionConstraintPool.size();
    // A solve's diagonals stay as set up: whether every one is normal is seen once.
    if (iteration == 0) {
        // The answer is kept in a member for the later iterations of this solve, so iteration 0
        // has to run before them. A single zero, subnormal, infinite or NaN diagonal makes it
        // false.
        diagonalsNormal_ = true;
        for (int j = 0; j < contacts; ++j)
            diagonalsNormal_ &= std::isnormal(m_tmpSolverContactConstraintPool[j].m_jacDiagABInv);
        for (int j = 0; j < frictions; ++j)
            diagonalsNormal_ &= std::isnormal(m_tmpSolverContactFrictionConstraintPool[j].m_jacDiagABInv);
    }
    std::vector<Solved>& kept = SolvedRows();
    const size_t rows = static_cast<size_t>(contacts + frictions);
    // At least doubling keeps repeated growth rare: with room for 60 and 100 rows needed it grows
    // to 120.
    if (kept.size() < rows) kept.resize(std::max(rows, 2 * kept.size()));  // grows, never shrinks
    Solved* solved = kept.data();
    int n = 0;
    btScalar unfinite = 0.f;  // NaN once some row's change is not finite
    // Every contact row, then every friction row (its limits from its contact's impulse).
    for (int j = 0; j < contacts; ++j) {
        // The order array gives the sequence in which rows are solved. Each row reads the deltas
        // left by the rows before it, so another sequence would give other floats.
        const btSolverConstraint& c = m_tmpSolverContactConstraintPool[m_orderTmpConstraintPool[j]];
        const btScalar delta = RowLowerLimit(pool[c.m_solverBodyIdA], pool[c.m_solverBodyIdB], c);
        // Only the ingredients of the residual are stored, since a residual costs a double
        // division; the loop at the end works out as many as it needs.
        solved[n++] = {delta, c.m_jacDiagABInv};
        // A finite change times 0 adds nothing, while an infinite or NaN change gives NaN, which
        // the sum then keeps. This finds a bad row without a branch for each one.
        unfinite += delta * 0.f;
    }
    for (int j = 0; j < frictions; ++j) {
        btSolverConstraint& c = m_tmpSolverContactFrictionConstraintPool[m_orderFrictionConstraintPool[j]];
        // In a friction row m_frictionIndex points to its contact row. The contact rows were swept
        // first, so this is the normal impulse of the current iteration.
        const btScalar totalImpulse = m_tmpSolverContactConstraintPool[c.m_frictionIndex].m_appliedImpulse;
        // A contact that carries no load has no friction to solve. The row keeps its earlier
        // impulse and limits and adds no entry, so n can end below the number of rows.
        if (totalImpulse > btScalar(0)) {
            // Coulomb's rule: with a friction of 0.5 and a normal impulse of 4, the friction
            // impulse must stay between -2 and 2.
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
        // With a threshold of 0, the first row whose squared residual is above 0 ends the loop.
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
    // Without split impulse ContactRowTargets leaves m_rhsPenetration at 0 in every row, so there
    // is nothing to push.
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
        // A row with an abnormal diagonal is kept even with nothing to recover, because its
        // residual may be NaN and must still enter the maximum. The list stores places in the
        // solve order, not row numbers, which the gap test below relies on.
        if (c.m_rhsPenetration != btScalar(0) || !std::isnormal(c.m_jacDiagABInv)) recovering.push_back(j);
    }
    // Tells whether rows were passed over after the last listed one. With 5 contacts and the list
    // 1, 3 the last entry is not 4, so it is true; with an empty list it is true as soon as there
    // is a contact.
    const bool passedAfterLast = recovering.empty() ? contacts > 0 : recovering.back() != contacts - 1;
    for (int iteration = 0; iteration < info.m_numIterations; ++iteration) {
        btScalar leastSquaresResidual = 0.f;
        int previous = -1;
        for (const int j : recovering) {
            // A jump in the places means rows were passed over just before this one. With the list
            // 1, 3, row 2 lies between them, and its zero residual would have replaced a NaN left
            // by row 1.
            if (j != previous + 1 && leastSquaresResidual != leastSquaresResidual) leastSquaresResidual = 0.f;
            previous = j;
            const btSolverConstraint& c = m_tmpSolverContactConstraintPool[m_orderTmpConstraintPool[j]];
            const btScalar residual =
                RowSplitPenetration(m_tmpSolverBodyPool[c.m_solverBodyIdA], m_tmpSolverBodyPool[c.m_solverBodyIdB], c);
            leastSquaresResidual = btMax(leastSquaresResidual, residual * residual);
        }
        if (passedAfterLast && leastSquaresResidual != leastSquaresResidual) leastSquaresResidual = 0.f;
        // Sweeps stop once the largest squared residual is within the threshold. A NaN fails the
        // comparison, so such a solve goes on to the last iteration.
        if (leastSquaresResidual <= info.m_leastSquaresResidualThreshold || iteration >= info.m_numIterations - 1) break;
    }
}

// ---------------------------------------------------------------------------------------------
// Contact rows: Bullet's convertContact, setupContactConstraint and setupFrictionConstraint, term
// for term (each expression as Bullet writes it, with the same vector and matrix products from its
// headers, so the same floats), without the calls, the per-row body lookups and the solver-mode
// branches these settings never take. Rolling friction, anisotropic friction, two friction
// directions and cached friction directions go to Bullet's own, a manifold at a time (the rows
// come out in the same order either way).

int InlineSolver::SolverBodyId(btCollisionObject& body, btScalar timeStep) {
    // The companion id is the body's index in the solver body pool. A negative one means no index
    // is recorded on the body, and the lookup then finds or adds an entry, which can make the pool
    // grow.
    const int id = body.getCompanionId();
    return id >= 0 ? id : getOrInitSolverBody(body, timeStep);
}

void InlineSolver::convertContacts(btPersistentManifold** manifolds, int numManifolds,
                                   const btContactSolverInfo& info) {
    // The two modes named here need another number of friction rows or another choice of direction
    // than the single one made below, so the whole call goes to Bullet.
    if (!ownSetup_ || (info.m_solverMode & (SOLVER_USE_2_FRICTION_DIRECTIONS | SOLVER_ENABLE_FRICTION_DIRECTION_CACHING)))
        return btSequentialImpulseConstraintSolver::convertContacts(manifolds, numManifolds, info);
    for (int i = 0; i < numManifolds; ++i) ConvertContact(manifolds[i], info);
}

void InlineSolver::ConvertContact(btPersistentManifold* manifold, const btContactSolverInfo& info) {
    auto* colObj0 = const_cast<btCollisionObject*>(manifold->getBody0());
    auto* colObj1 = const_cast<btCollisionObject*>(manifold->getBody1());
    const int numContacts = manifold->getNumContacts();
    // Both bodies must have plain friction, and no point may have rolling friction. One such point
    // is enough to send the whole manifold to Bullet's conversion.
    bool own = !colObj0->hasAnisotropicFriction(btCollisionObject::CF_ANISOTROPIC_FRICTION |
                                                btCollisionObject::CF_ANISOTROPIC_ROLLING_FRICTION) &&
               !colObj1->hasAnisotropicFriction(btCollisionObject::CF_ANISOTROPIC_FRICTION |
                                                btCollisionObject::CF_ANISOTROPIC_ROLLING_FRICTION);
    for (int j = 0; own && j < numContacts; ++j) own = !(manifold->getContactPoint(j).m_combinedRollingFriction > 0.f);
    // If this adds rolling friction rows, Covers turns false for the solve, and the iterations run
    // in Bullet's loop as well.
    if (!own) return convertContact(manifold, info);

    // Both ids are fetched before a reference into the pool is taken, since the second lookup may
    // grow the pool and move the body found by the first.
    const int idA = SolverBodyId(*colObj0, info.m_timeStep);
    const int idB = SolverBodyId(*colObj1, info.m_timeStep);
    btSolverBody& a = m_tmpSolverBodyPool[idA];
    btSolverBody& b = m_tmpSolverBodyPool[idB];
    // No response between two static objects.
    if (a.m_invMass.fuzzyZero() && b.m_invMass.fuzzyZero()) return;
#if defined(__SSE2__)
    // Both paths write the same rows in the same order, so a change to one has to be made to the
    // other as well.
    if (lanes_) return ContactRowsInLanes(manifold, idA, idB, info);
#else
    (void)lanes_;  // no lanes in this build
#endif
    const btScalar threshold = manifold->getContactProcessingThreshold();
    const bool velocityDirection = !(info.m_solverMode & SOLVER_DISABLE_VELOCITY_DEPENDENT_FRICTION_DIRECTION);
    for (int j = 0; j < numContacts; ++j) {
        btManifoldPoint& cp = manifold->getContactPoint(j);
        // Points farther apart than the threshold get no rows. Written as a negation, the test
        // also skips a point whose distance is NaN.
        if (!(cp.getDistance() <= threshold)) continue;
        // The size before the append is the index of the new row; AddFrictionRow stores it as the
        // link back.
        const int contactRow = m_tmpSolverContactConstraintPool.size();
        // The new row may hold leftovers of an earlier solve, so every field read later has to be
        // written. Growing can also move the pool; this reference stays good below because the
        // friction row goes into a different one.
        btSolverConstraint& row = m_tmpSolverContactConstraintPool.expandNonInitializing();
        row.m_solverBodyIdA = idA;
        row.m_solverBodyIdB = idB;
        row.m_originalContactPoint = &cp;
        const btVector3 relPos1 = cp.getPositionWorldOnA() - colObj0->getWorldTransform().getOrigin();
        const btVector3 relPos2 = cp.getPositionWorldOnB() - colObj1->getWorldTransform().getOrigin();
        btVector3 vel1, vel2;
        // These velocities include this step's external impulses but not the solver's deltas, so
        // earlier manifolds that warm started the same body do not turn the friction direction.
        a.getVelocityInLocalPointNoDelta(relPos1, vel1);
        b.getVelocityInLocalPointNoDelta(relPos2, vel2);
        const btVector3 vel = vel1 - vel2;
        const btScalar relVel = cp.m_normalWorldOnB.dot(vel);
        SetupContactRow(row, a, b, cp, info, relPos1, relPos2);
        // The friction row is appended a few lines below, so the current size is its index. The
        // two rows refer to each other through m_frictionIndex.
        const int frictionRow = m_tmpSolverContactFrictionConstraintPool.size();
        row.m_frictionIndex = frictionRow;
        // One friction direction: along the sliding velocity, or any in the contact plane.
        cp.m_lateralFrictionDir1 = vel - cp.m_normalWorldOnB * relVel;
        // The part of the velocity along the normal has been removed. For a velocity of (3, -2, 4)
        // and a normal of (0, 1, 0) the remainder is (3, 0, 4), its squared length is 25, and
        // scaling by 0.2 gives (0.6, 0, 0.8).
        const btScalar latRelVel = cp.m_lateralFrictionDir1.length2();
        if (velocityDirection && latRelVel > SIMD_EPSILON) {
            cp.m_lateralFrictionDir1 *= 1.f / btSqrt(latRelVel);
        } else {
            // Without measurable sliding there is no direction to normalise, and dividing by a
            // length near 0 would blow up. Of the two tangents written here only the first gets a
            // row.
            btPlaneSpace1(cp.m_normalWorldOnB, cp.m_lateralFrictionDir1, cp.m_lateralFrictionDir2);
        }
        AddFrictionRow(cp.m_lateralFrictionDir1, idA, idB, contactRow, cp, relPos1, relPos2, info);
        // Friction starts from 0 in each solve, even when its contact row is warm started.
        m_tmpSolverContactFrictionConstraintPool[frictionRow].m_appliedImpulse = 0.f;
    }
}

#if defined(__SSE2__)
namespace {

// Bullet's btVector3 arithmetic in four lanes: each lane is one component's own product, sum or
// difference in Bullet's order, so the same floats (the fourth lane is carried along and stored
// as 0, as Bullet's vectors keep it).
inline __m128 Xyz() { return _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1)); }
// For vectors written whole. A running sum such as a body's delta must not go through here,
// because its fourth lane would be lost.
inline void Store(btVector3& v, __m128 x) { _mm_storeu_ps(v.m_floats, _mm_and_ps(x, Xyz())); }
// Flipping the sign bit turns +0 into -0 just as a unary minus does, whereas 0 - a would give +0.
inline __m128 Neg(__m128 a) { return _mm_xor_ps(a, _mm_set1_ps(-0.f)); }
inline __m128 Splat(btScalar s) { return _mm_set1_ps(s); }
// a.cross(b): (a.y b.z - a.z b.y, a.z b.x - a.x b.z, a.x b.y - a.y b.x)
inline __m128 Cross(__m128 a, __m128 b) {
    // The shuffle arguments run from the highest lane down, so this one yields (y, z, x) and the
    // next (z, x, y). For a = (1, 0, 0) and b = (0, 1, 0), the first product is (0, 0, 1) and the
    // second is 0, which gives (0, 0, 1).
    const __m128 aYzx = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 0, 2, 1));
    const __m128 aZxy = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 1, 0, 2));
    const __m128 bYzx = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 0, 2, 1));
    const __m128 bZxy = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 1, 0, 2));
    return _mm_sub_ps(_mm_mul_ps(aYzx, bZxy), _mm_mul_ps(aZxy, bYzx));
}
// a.dot(b): (x x' + y y') + z z'
inline btScalar Dot(__m128 a, __m128 b) {
    // The additions are done one at a time in the order x, y, z, since another grouping could
    // round differently. The fourth product is never added.
    const __m128 p = _mm_mul_ps(a, b);
    return _mm_cvtss_f32(_mm_add_ss(_mm_add_ss(p, _mm_shuffle_ps(p, p, _MM_SHUFFLE(1, 1, 1, 1))), _mm_movehl_ps(p, p)));
}
// A matrix by columns, for m * v: each lane (m_i0 v.x + m_i1 v.y) + m_i2 v.z, which is row i's dot
// with v as Bullet forms it.
struct Columns {
    __m128 c0, c1, c2;
    explicit Columns(const btMatrix3x3& m) {
        // The rows are transposed so that c0 holds the first element of each row, and so on. The
        // fourth elements of the rows end up in r3, which is not kept.
        __m128 r0 = Lanes(m[0]), r1 = Lanes(m[1]), r2 = Lanes(m[2]), r3 = _mm_setzero_ps();
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        c0 = r0;
        c1 = r1;
        c2 = r2;
    }
    __m128 operator*(__m128 v) const {
        return _mm_add_ps(_mm_add_ps(_mm_mul_ps(c0, _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 0, 0, 0))),
                                     _mm_mul_ps(c1, _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1)))),
                          _mm_mul_ps(c2, _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 2, 2))));
    }
};
// btSolverBody::internalApplyImpulse: linear * magnitude * linear factor, angular * (magnitude *
// angular factor), added to the deltas (their fourth lanes kept).
inline void ApplyLanes(btSolverBody& body, __m128 linear, __m128 angular, btScalar magnitude) {
    // Unlike AddImpulse this has no test for the fixed body, and it expects the linear part
    // already multiplied by the inverse mass. The caller must see to both.
    const __m128 m = Splat(magnitude);
    const __m128 dv = _mm_mul_ps(_mm_mul_ps(linear, m), Lanes(body.m_linearFactor));
    const __m128 dw = _mm_mul_ps(angular, _mm_mul_ps(m, Lanes(body.m_angularFactor)));
    _mm_storeu_ps(body.m_deltaLinearVelocity.m_floats,
                  _mm_add_ps(Lanes(body.m_deltaLinearVelocity), _mm_and_ps(dv, Xyz())));
    _mm_storeu_ps(body.m_deltaAngularVelocity.m_floats,
                  _mm_add_ps(Lanes(body.m_deltaAngularVelocity), _mm_and_ps(dw, Xyz())));
}

// One side of a manifold as the rows read it.
struct Side {
    // Built once for a manifold and reused for all its points. That works because warm starting
    // changes only the delta velocities, and none of the values copied here includes those.
    btRigidBody* rb;  // the solver body's original body (null: the fixed body)
    // The fixed body gets the identity only to have something to load; the rows test rb before
    // using it.
    Columns inertia;  // rb's world inverse inertia
    __m128 angularFactor, rbLinear, rbAngular;  // rb's own
    // The friction row needs the angular velocity without the external torque impulse, which is
    // why it is held both with and without.
    __m128 linearExt, angularExt, angular;      // the solver body's velocity + external impulses, and velocity
    btScalar invMass;                           // rb's
    Side(btSolverBody& s, btRigidBody* body)
        : rb(body),
          inertia(body ? body->getInvInertiaTensorWorld() : btMatrix3x3::getIdentity()),
          angularFactor(body ? Lanes(body->getAngularFactor()) : _mm_setzero_ps()),
          rbLinear(body ? Lanes(body->getLinearVelocity()) : _mm_setzero_ps()),
          rbAngular(body ? Lanes(body->getAngularVelocity()) : _mm_setzero_ps()),
          linearExt(_mm_add_ps(Lanes(s.m_linearVelocity), Lanes(s.m_externalForceImpulse))),
          angularExt(_mm_add_ps(Lanes(s.m_angularVelocity), Lanes(s.m_externalTorqueImpulse))),
          angular(Lanes(s.m_angularVelocity)),
          invMass(body ? body->getInvMass() : btScalar(0)) {}
};

}  // namespace

// The lane version of the scalar loop in ConvertContact, with the work of SetupContactRow and
// AddFrictionRow merged into it. It relies on its caller to have ruled out special friction, two
// immovable bodies and unset solver body ids.
void InlineSolver::ContactRowsInLanes(btPersistentManifold* manifold, int idA, int idB, const btContactSolverInfo& info) {
    const btCollisionObject* colObj0 = manifold->getBody0();
    const btCollisionObject* colObj1 = manifold->getBody1();
    // These references stay good through the loop, because only the two row pools grow in it and
    // the body pool does not.
    btSolverBody& a = m_tmpSolverBodyPool[idA];
    btSolverBody& b = m_tmpSolverBodyPool[idB];
    const Side sa(a, a.m_originalBody), sb(b, b.m_originalBody);
    const __m128 zero = _mm_setzero_ps();
    const __m128 origin0 = Lanes(colObj0->getWorldTransform().getOrigin());
    const __m128 origin1 = Lanes(colObj1->getWorldTransform().getOrigin());
    const btScalar threshold = manifold->getContactProcessingThreshold();
    const bool velocityDirection = !(info.m_solverMode & SOLVER_DISABLE_VELOCITY_DEPENDENT_FRICTION_DIRECTION);
    const bool warmStart = info.m_solverMode & SOLVER_USE_WARMSTARTING;
    const btScalar relaxation = info.m_sor;
    const btScalar invTimeStep = btScalar(1) / info.m_timeStep;
    const int numContacts = manifold->getNumContacts();
    for (int j = 0; j < numContacts; ++j) {
        btManifoldPoint& cp = manifold->getContactPoint(j);
        if (!(cp.getDistance() <= threshold)) continue;
        const int contactRow = m_tmpSolverContactConstraintPool.size();
        btSolverConstraint& row = m_tmpSolverContactConstraintPool.expandNonInitializing();
        row.m_solverBodyIdA = idA;
        row.m_solverBodyIdB = idB;
        row.m_originalContactPoint = &cp;
        const __m128 relPos1 = _mm_sub_ps(Lanes(cp.getPositionWorldOnA()), origin0);
        const __m128 relPos2 = _mm_sub_ps(Lanes(cp.getPositionWorldOnB()), origin1);
        const __m128 normal = Lanes(cp.m_normalWorldOnB);
        // The velocities at the point without the solver's deltas (for the friction direction).
        const __m128 vel1 = a.m_originalBody ? _mm_add_ps(sa.linearExt, Cross(sa.angularExt, relPos1)) : zero;
        const __m128 vel2 = b.m_originalBody ? _mm_add_ps(sb.linearExt, Cross(sb.angularExt, relPos2)) : zero;
        const __m128 vel = _mm_sub_ps(vel1, vel2);
        const btScalar relVelNoDelta = Dot(normal, vel);

        // setupContactConstraint
        {
            btScalar cfm, erp;
            ContactCfmErp(cp, info, invTimeStep, cfm, erp);
            const __m128 torqueAxis0 = Cross(relPos1, normal);
            const __m128 torqueAxis1 = Cross(relPos2, normal);
            // The change in angular velocity for one unit of impulse: the world inverse inertia
            // times the torque axis, with locked axes scaled by the angular factor.
            const __m128 angularA = sa.rb ? _mm_mul_ps(sa.inertia * torqueAxis0, sa.angularFactor) : zero;
            const __m128 angularB = sb.rb ? _mm_mul_ps(sb.inertia * Neg(torqueAxis1), sb.angularFactor) : zero;
            Store(row.m_angularComponentA, angularA);
            Store(row.m_angularComponentB, angularB);
            btScalar denom0 = 0.f;
            btScalar denom1 = 0.f;
            // How much the normal speed at the point changes for one unit of impulse: the inverse
            // mass plus the part that comes from rotation.
            if (sa.rb) denom0 = sa.invMass + Dot(normal, Cross(angularA, relPos1));
            if (sb.rb) denom1 = sb.invMass + Dot(normal, Cross(Neg(angularB), relPos2));
            // The inverse of the summed response, so a velocity error times jac is an impulse. Two
            // bodies of 2 kg hit through their centres give 0.5 + 0.5, which makes jac 1 at a
            // relaxation of 1 and no softness.
            const btScalar jac = relaxation / (denom0 + denom1 + cfm);
            row.m_jacDiagABInv = jac;
            // A side without a rigid body gets zero vectors, so its terms vanish from every dot
            // product in the iterations without a test there.
            const __m128 normal1 = sa.rb ? normal : zero, cross1 = sa.rb ? torqueAxis0 : zero;
            const __m128 normal2 = sb.rb ? Neg(normal) : zero, cross2 = sb.rb ? Neg(torqueAxis1) : zero;
            Store(row.m_contactNormal1, normal1);
            Store(row.m_relpos1CrossNormal, cross1);
            Store(row.m_contactNormal2, normal2);
            Store(row.m_relpos2CrossNormal, cross2);

            // The slop is overlap that is tolerated: with a slop of 0.005, an overlap of 0.003
            // becomes +0.002 and is treated as a gap.
            const btScalar penetration = cp.getDistance() + info.m_linearSlop;
            btScalar restitution = 0.f;
            {
                // Bounce is judged from the rigid bodies' own velocities, without this step's
                // external impulses, so that the gravity of one step does not count as impact
                // speed on a resting body.
                const __m128 v1 = sa.rb ? _mm_add_ps(sa.rbLinear, Cross(sa.rbAngular, relPos1)) : zero;
                const __m128 v2 = sb.rb ? _mm_add_ps(sb.rbLinear, Cross(sb.rbAngular, relPos2)) : zero;
                const btScalar relVel = Dot(normal, _mm_sub_ps(v1, v2));
                row.m_friction = cp.m_combinedFriction;
                restitution = Restitution(relVel, cp, info);
            }
            if (warmStart) {
                // Starts from a share of the impulse the point held before, which brings resting
                // stacks close to their solution before the first iteration.
                const btScalar applied = cp.m_appliedImpulse * info.m_warmstartingFactor;
                row.m_appliedImpulse = applied;
                if (sa.rb) ApplyLanes(a, _mm_mul_ps(normal1, Lanes(a.m_invMass)), angularA, applied);
                // The two minus signs cancel: the effect is normal2 times applied, opposite to the
                // first body. The form follows the call in SetupContactRow.
                if (sb.rb) ApplyLanes(b, _mm_mul_ps(Neg(normal2), Lanes(b.m_invMass)), Neg(angularB), -applied);
            } else {
                row.m_appliedImpulse = 0.f;
            }
            row.m_appliedPushImpulse = 0.f;
            // The fixed body's terms are +0 (zero normals against zero velocities).
            const btScalar vel1Dotn = a.m_originalBody ? Dot(normal1, sa.linearExt) + Dot(cross1, sa.angularExt) : 0.f;
            const btScalar vel2Dotn = b.m_originalBody ? Dot(normal2, sb.linearExt) + Dot(cross2, sb.angularExt) : 0.f;
            ContactRowTargets(row, penetration, restitution, vel1Dotn + vel2Dotn, erp, cfm, jac, invTimeStep, info);
        }
        const int frictionRow = m_tmpSolverContactFrictionConstraintPool.size();
        row.m_frictionIndex = frictionRow;

        // The friction direction: along the sliding velocity, or any in the contact plane.
        __m128 axis = _mm_sub_ps(vel, _mm_mul_ps(normal, Splat(relVelNoDelta)));
        // Both lengths and directions must match the scalar path exactly, so the threshold test
        // and the reciprocal of the root are written the same way there.
        const btScalar latRelVel = Dot(axis, axis);
        if (velocityDirection && latRelVel > SIMD_EPSILON) {
            axis = _mm_mul_ps(axis, Splat(1.f / btSqrt(latRelVel)));
            // The direction is also stored in the manifold point, as the scalar path does, so the
            // point ends up the same whichever path ran.
            Store(cp.m_lateralFrictionDir1, axis);
        } else {
            btPlaneSpace1(cp.m_normalWorldOnB, cp.m_lateralFrictionDir1, cp.m_lateralFrictionDir2);
            axis = Lanes(cp.m_lateralFrictionDir1);
        }

        // setupFrictionConstraint
        btSolverConstraint& f = m_tmpSolverContactFrictionConstraintPool.expandNonInitializing();
        // solveSingleIteration follows this link to the contact's impulse, from which it sets the
        // friction limits.
        f.m_frictionIndex = contactRow;
        f.m_solverBodyIdA = idA;
        f.m_solverBodyIdB = idB;
        f.m_friction = cp.m_combinedFriction;
        f.m_originalContactPoint = nullptr;
        f.m_appliedImpulse = 0.f;
        f.m_appliedPushImpulse = 0.f;
        const __m128 normal1 = sa.rb ? axis : zero;
        // The torque axis is formed from the direction already zeroed or negated for its side, so
        // no further sign change is needed, unlike in the contact row.
        const __m128 cross1 = sa.rb ? Cross(relPos1, normal1) : zero;
        const __m128 angularA = sa.rb ? _mm_mul_ps(sa.inertia * cross1, sa.angularFactor) : zero;
        const __m128 normal2 = sb.rb ? Neg(axis) : zero;
        const __m128 cross2 = sb.rb ? Cross(relPos2, normal2) : zero;
        const __m128 angularB = sb.rb ? _mm_mul_ps(sb.inertia * cross2, sb.angularFactor) : zero;
        Store(f.m_contactNormal1, normal1);
        Store(f.m_relpos1CrossNormal, cross1);
        Store(f.m_angularComponentA, angularA);
        Store(f.m_contactNormal2, normal2);
        Store(f.m_relpos2CrossNormal, cross2);
        Store(f.m_angularComponentB, angularB);
        btScalar denom0 = 0.f;
        btScalar denom1 = 0.f;
        if (sa.rb) denom0 = sa.invMass + Dot(axis, Cross(angularA, relPos1));
        if (sb.rb) denom1 = sb.invMass + Dot(axis, Cross(Neg(angularB), relPos2));
        // No softness term here, in contrast to the contact row's diagonal.
        const btScalar jac = relaxation / (denom0 + denom1);
        f.m_jacDiagABInv = jac;
        // The linear part includes the external force impulse but the angular part leaves out the
        // external torque impulse. AddFrictionRow does the same, and the two must agree for equal
        // floats.
        const btScalar vel1Dotn = sa.rb ? Dot(normal1, sa.linearExt) + Dot(cross1, sa.angular) : 0.f;
        const btScalar vel2Dotn = sb.rb ? Dot(normal2, sb.linearExt) + Dot(cross2, sb.angular) : 0.f;
        const btScalar relVel = vel1Dotn + vel2Dotn;
        // The target is no sliding at all; how far friction gets towards it depends on the limits.
        const btScalar velocityError = btScalar(0) - relVel;
        const btScalar velocityImpulse = velocityError * jac;
        btScalar penetrationImpulse = btScalar(0);
        if (cp.m_contactPointFlags & BT_CONTACT_FLAG_FRICTION_ANCHOR) {
            const btScalar distance =
                Dot(_mm_sub_ps(Lanes(cp.getPositionWorldOnA()), Lanes(cp.getPositionWorldOnB())), axis);
            // An anchored point is drawn back along the axis. With A 0.01 ahead of B, a friction
            // erp of 0.2 and a step of 0.02, the target is -0.1 m/s.
            const btScalar positionalError = -distance * info.m_frictionERP / info.m_timeStep;
            penetrationImpulse = positionalError * jac;
        }
        f.m_rhs = penetrationImpulse + velocityImpulse;
        f.m_rhsPenetration = 0.f;
        f.m_cfm = 0.f;
        // Starting values only: solveSingleIteration scales the friction by the contact's impulse
        // and overwrites both limits before it solves the row.
        f.m_lowerLimit = -f.m_friction;
        f.m_upperLimit = f.m_friction;
    }
}
#endif

// Fills one contact row from its point with Bullet's vector classes, apart from the body ids, the
// point and the friction index, which the caller sets. Under warm starting it also changes the
// deltas of a and b.
void InlineSolver::SetupContactRow(btSolverConstraint& row, btSolverBody& a, btSolverBody& b, btManifoldPoint& cp,
                                   const btContactSolverInfo& info, const btVector3& relPos1,
                                   const btVector3& relPos2) {
    btRigidBody* rb0 = a.m_originalBody;
    btRigidBody* rb1 = b.m_originalBody;
    const btScalar relaxation = info.m_sor;
    const btScalar invTimeStep = btScalar(1) / info.m_timeStep;
    btScalar cfm, erp;
    ContactCfmErp(cp, info, invTimeStep, cfm, erp);

    const btVector3& normal = cp.m_normalWorldOnB;
    const btVector3 torqueAxis0 = relPos1.cross(normal);
    // The product is evaluated from left to right: the matrix times the axis, then component by
    // component with the angular factor, which zeroes a locked rotation axis.
    row.m_angularComponentA =
        rb0 ? rb0->getInvInertiaTensorWorld() * torqueAxis0 * rb0->getAngularFactor() : btVector3(0, 0, 0);
    const btVector3 torqueAxis1 = relPos2.cross(normal);
    row.m_angularComponentB =
        rb1 ? rb1->getInvInertiaTensorWorld() * -torqueAxis1 * rb1->getAngularFactor() : btVector3(0, 0, 0);
    {
        btScalar denom0 = 0.f;
        btScalar denom1 = 0.f;
        // The cross product turns the change of spin back into a velocity at the contact point,
        // and the dot product takes its share along the normal.
        if (rb0) denom0 = rb0->getInvMass() + normal.dot(row.m_angularComponentA.cross(relPos1));
        if (rb1) denom1 = rb1->getInvMass() + normal.dot((-row.m_angularComponentB).cross(relPos2));
        row.m_jacDiagABInv = relaxation / (denom0 + denom1 + cfm);
    }
    // Both branches must write the normals, as the row's memory was not initialised and the
    // iterations read them for the fixed body too.
    if (rb0) {
        row.m_contactNormal1 = normal;
        row.m_relpos1CrossNormal = torqueAxis0;
    } else {
        row.m_contactNormal1.setZero();
        row.m_relpos1CrossNormal.setZero();
    }
    if (rb1) {
        row.m_contactNormal2 = -normal;
        row.m_relpos2CrossNormal = -torqueAxis1;
    } else {
        row.m_contactNormal2.setZero();
        row.m_relpos2CrossNormal.setZero();
    }

    const btScalar penetration = cp.getDistance() + info.m_linearSlop;
    btScalar restitution = 0.f;
    {
        // The rigid bodies' velocities are used here and the solver bodies' further down. Only the
        // latter are combined with this step's external impulses.
        const btVector3 vel1 = rb0 ? rb0->getVelocityInLocalPoint(relPos1) : btVector3(0, 0, 0);
        const btVector3 vel2 = rb1 ? rb1->getVelocityInLocalPoint(relPos2) : btVector3(0, 0, 0);
        const btVector3 vel = vel1 - vel2;
        const btScalar relVel = normal.dot(vel);
        row.m_friction = cp.m_combinedFriction;
        restitution = Restitution(relVel, cp, info);
    }

    // Has to come after the angular components and normals are filled in, since the impulse is
    // applied through them.
    if (info.m_solverMode & SOLVER_USE_WARMSTARTING) {
        row.m_appliedImpulse = cp.m_appliedImpulse * info.m_warmstartingFactor;
        if (rb0)
            a.internalApplyImpulse(row.m_contactNormal1 * a.internalGetInvMass(), row.m_angularComponentA,
                                   row.m_appliedImpulse);
        if (rb1)
            b.internalApplyImpulse(-row.m_contactNormal2 * b.internalGetInvMass(), -row.m_angularComponentB,
                                   -(btScalar)row.m_appliedImpulse);
    } else {
        row.m_appliedImpulse = 0.f;
    }
    row.m_appliedPushImpulse = 0.f;

    {
        const btVector3 externalForceImpulseA = a.m_originalBody ? a.m_externalForceImpulse : btVector3(0, 0, 0);
        const btVector3 externalTorqueImpulseA = a.m_originalBody ? a.m_externalTorqueImpulse : btVector3(0, 0, 0);
        const btVector3 externalForceImpulseB = b.m_originalBody ? b.m_externalForceImpulse : btVector3(0, 0, 0);
        const btVector3 externalTorqueImpulseB = b.m_originalBody ? b.m_externalTorqueImpulse : btVector3(0, 0, 0);
        // The second normal is already negated, so the sum of the two dot products is the relative
        // velocity along the normal, negative while the bodies approach.
        const btScalar vel1Dotn = row.m_contactNormal1.dot(a.m_linearVelocity + externalForceImpulseA) +
                                  row.m_relpos1CrossNormal.dot(a.m_angularVelocity + externalTorqueImpulseA);
        const btScalar vel2Dotn = row.m_contactNormal2.dot(b.m_linearVelocity + externalForceImpulseB) +
                                  row.m_relpos2CrossNormal.dot(b.m_angularVelocity + externalTorqueImpulseB);
        ContactRowTargets(row, penetration, restitution, vel1Dotn + vel2Dotn, erp, cfm, row.m_jacDiagABInv,
                          invTimeStep, info);
    }
}

// Appends one friction row along axis, which should be a unit vector in the contact plane. Its
// contact row must exist already, because contactRow is stored as the link to it.
void InlineSolver::AddFrictionRow(const btVector3& axis, int idA, int idB, int contactRow, btManifoldPoint& cp,
                                  const btVector3& relPos1, const btVector3& relPos2,
                                  const btContactSolverInfo& info) {
    btSolverConstraint& row = m_tmpSolverContactFrictionConstraintPool.expandNonInitializing();
    row.m_frictionIndex = contactRow;
    const btSolverBody& a = m_tmpSolverBodyPool[idA];
    const btSolverBody& b = m_tmpSolverBodyPool[idB];
    btRigidBody* body0 = a.m_originalBody;
    btRigidBody* body1 = b.m_originalBody;
    const btScalar relaxation = info.m_sor;
    const btScalar desiredVelocity = 0.f;  // no conveyor motion
    row.m_solverBodyIdA = idA;
    row.m_solverBodyIdB = idB;
    row.m_friction = cp.m_combinedFriction;
    row.m_originalContactPoint = nullptr;
    row.m_appliedImpulse = 0.f;
    row.m_appliedPushImpulse = 0.f;
    // For each side, the torque axis comes from the normal just stored, so the second body's
    // negated direction carries through to its angular component.
    if (body0) {
        row.m_contactNormal1 = axis;
        const btVector3 torqueAxis = relPos1.cross(row.m_contactNormal1);
        row.m_relpos1CrossNormal = torqueAxis;
        row.m_angularComponentA = body0->getInvInertiaTensorWorld() * torqueAxis * body0->getAngularFactor();
    } else {
        row.m_contactNormal1.setZero();
        row.m_relpos1CrossNormal.setZero();
        row.m_angularComponentA.setZero();
    }
    if (body1) {
        row.m_contactNormal2 = -axis;
        const btVector3 torqueAxis = relPos2.cross(row.m_contactNormal2);
        row.m_relpos2CrossNormal = torqueAxis;
        row.m_angularComponentB = body1->getInvInertiaTensorWorld() * torqueAxis * body1->getAngularFactor();
    } else {
        row.m_contactNormal2.setZero();
        row.m_relpos2CrossNormal.setZero();
        row.m_angularComponentB.setZero();
    }
    {
        btScalar denom0 = 0.f;
        btScalar denom1 = 0.f;
        if (body0) denom0 = body0->getInvMass() + axis.dot(row.m_angularComponentA.cross(relPos1));
        if (body1) denom1 = body1->getInvMass() + axis.dot((-row.m_angularComponentB).cross(relPos2));
        // Only mass, inertia and relaxation enter. With both sides fixed the sum would be 0, a
        // case ConvertContact has already returned from.
        row.m_jacDiagABInv = relaxation / (denom0 + denom1);
    }
    {
        // The deltas are left out, as in the contact row, because the iterations account for them.
        const btScalar vel1Dotn =
            row.m_contactNormal1.dot(body0 ? a.m_linearVelocity + a.m_externalForceImpulse : btVector3(0, 0, 0)) +
            row.m_relpos1CrossNormal.dot(body0 ? a.m_angularVelocity : btVector3(0, 0, 0));
        const btScalar vel2Dotn =
            row.m_contactNormal2.dot(body1 ? b.m_linearVelocity + b.m_externalForceImpulse : btVector3(0, 0, 0)) +
            row.m_relpos2CrossNormal.dot(body1 ? b.m_angularVelocity : btVector3(0, 0, 0));
        const btScalar relVel = vel1Dotn + vel2Dotn;
        const btScalar velocityError = desiredVelocity - relVel;
        const btScalar velocityImpulse = velocityError * row.m_jacDiagABInv;
        btScalar penetrationImpulse = btScalar(0);
        if (cp.m_contactPointFlags & BT_CONTACT_FLAG_FRICTION_ANCHOR) {
            const btScalar distance = (cp.getPositionWorldOnA() - cp.getPositionWorldOnB()).dot(axis);
            const btScalar positionalError = -distance * info.m_frictionERP / info.m_timeStep;
            penetrationImpulse = positionalError * row.m_jacDiagABInv;
        }
        // The anchor's pull and the braking of the slide share one right-hand side, so the
        // friction limit bounds them together.
        row.m_rhs = penetrationImpulse + velocityImpulse;
        row.m_rhsPenetration = 0.f;
        row.m_cfm = 0.f;  // no slip
        row.m_lowerLimit = -row.m_friction;
        row.m_upperLimit = row.m_friction;
    }
}

// ---------------------------------------------------------------------------------------------
// Islands: Bullet's buildAndProcessIslands with the InplaceSolverIslandCallback of its world, step
// for step, for a world without joints whose islands are split (the game's). The union find is
// Bullet's own, as the world left it; what differs is the manifolds' sort, which compares keys
// worked out once (island, then the two bodies' broadphase ids) with Bullet's quicksort itself, so
// every comparison has Bullet's answer and the order comes out the same, ties included (the
// manifolds of one compound pair share their key).

namespace {

// One manifold with its sort key. BuildIslands fills in the ids and a placeholder island; the real
// island is written just before the sort.
struct KeyedManifold {
    int island, id0, id1;
    btPersistentManifold* manifold;
};

inline int IslandOf(const btPersistentManifold* m) {
    // A negative tag means the object belongs to no island, as with static objects, so the other
    // body decides.
    const int tag0 = m->getBody0()->getIslandTag();
    return tag0 >= 0 ? tag0 : m->getBody1()->getIslandTag();
}

struct ByIslandThenIds {
    bool operator()(const KeyedManifold& l, const KeyedManifold& r) const {
        // Compares island first, then the first id, then the second: (2, 5, 9) comes before (2, 7,
        // 1). Equal keys give false both ways, which the quicksort treats as a tie.
        return l.island < r.island || (l.island == r.island && l.id0 < r.id0) ||
               (l.island == r.island && l.id0 == r.id0 && l.id1 < r.id1);
    }
};

struct IslandScratch {
    // A Bullet array and not a std::vector, because the order of ties depends on this array's own
    // quickSort.
    btAlignedObjectArray<KeyedManifold> keyed;
    std::vector<btPersistentManifold*> manifolds;  // in island order
    std::vector<btCollisionObject*> islandBodies;
    // The island callback's batch (islands are gathered until they hold enough manifolds).
    std::vector<btCollisionObject*> batchBodies;
    // Bodies and manifolds are gathered for the same islands and must be passed on and cleared
    // together.
    std::vector<btPersistentManifold*> batchManifolds;
};

IslandScratch& Scratch() {
    // One instance per thread keeps the arrays' room from step to step. SolveIslands must not be
    // entered again on the same thread during a solve, as both calls would write to these arrays.
    static thread_local IslandScratch s;
    return s;
}

// Bullet's buildIslands: the islands' sleep states, then the manifolds that take part.
void BuildIslands(btSimulationIslandManager& islands, btDispatcher* dispatcher, btCollisionWorld& world,
                  IslandScratch& s) {
    btCollisionObjectArray& objects = world.getCollisionObjectArray();
    btUnionFind& uf = islands.getUnionFind();
    // Afterwards the elements of one island lie next to each other with the same m_id, which both
    // this loop and the one in SolveIslands depend on.
    uf.sortIslands();
    const int numElem = uf.getNumElements();
    for (int start = 0, end = 1; start < numElem; start = end) {
        const int islandId = uf.getElement(start).m_id;
        // Finds the end of the run of equal ids: for the ids 4, 4, 7 the runs are [0, 2) and [2,
        // 3).
        for (end = start + 1; end < numElem && uf.getElement(end).m_id == islandId; ++end) {
        }
        bool allSleeping = true;
        for (int idx = start; idx < end; ++idx) {
            // In these elements m_sz serves as an index into the world's object array.
            btCollisionObject* o = objects[uf.getElement(idx).m_sz];
            // Only these two states keep an island awake. An island whose members all merely want
            // to deactivate goes to sleep as a whole.
            if (o->getIslandTag() == islandId &&
                (o->getActivationState() == ACTIVE_TAG || o->getActivationState() == DISABLE_DEACTIVATION)) {
                allSleeping = false;
                break;
            }
        }
        for (int idx = start; idx < end; ++idx) {
            btCollisionObject* o = objects[uf.getElement(idx).m_sz];
            if (o->getIslandTag() != islandId) continue;
            if (allSleeping) {
                o->setActivationState(ISLAND_SLEEPING);
            } else if (o->getActivationState() == ISLAND_SLEEPING) {
                // An island is either asleep or awake as a whole. A sleeper in an awake island is
                // brought back with its timer at 0, so it has to rest for the full time again
                // before it can sleep.
                o->setActivationState(WANTS_DEACTIVATION);
                o->setDeactivationTime(0.f);
            }
        }
    }
    s.keyed.resize(0);
    const bool deterministic = world.getDispatchInfo().m_deterministicOverlappingPairs;
    const int numManifolds = dispatcher->getNumManifolds();
    for (int i = 0; i < numManifolds; ++i) {
        btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        // In deterministic mode manifolds without points are dropped, so they take no part in the
        // sort or in the batch sizes.
        if (deterministic && m->getNumContacts() == 0) continue;
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        // One awake side is enough to keep the manifold.
        if (o0->getActivationState() == ISLAND_SLEEPING && o1->getActivationState() == ISLAND_SLEEPING) continue;
        // Kinematic objects merge no islands but wake what they touch.
        if (o0->isKinematicObject() && o0->getActivationState() != ISLAND_SLEEPING && o0->hasContactResponse())
            o1->activate();
        // The waking comes after the sleep states are settled. SolveIslands asks isActive afresh,
        // so one body woken here is enough to have its whole island solved.
        if (o1->isKinematicObject() && o1->getActivationState() != ISLAND_SLEEPING && o1->hasContactResponse())
            o0->activate();
        // Pairs that touch but should not push each other stop here and never reach the solver.
        if (dispatcher->needsResponse(o0, o1))
            s.keyed.push_back({0, o0->getBroadphaseHandle()->m_uniqueId, o1->getBroadphaseHandle()->m_uniqueId, m});
    }
}

}  // namespace

// Returns false before anything has been changed when the world has joints, no island manager or
// unsplit islands, so the caller can still run Bullet's own path. True means the islands are
// solved.
bool SolveIslands(btDiscreteDynamicsWorld& world, btContactSolverInfo& info) {
    btSimulationIslandManager* islands = world.getSimulationIslandManager();
    if (world.getNumConstraints() != 0 || !islands || !islands->getSplitIslands()) return false;
    btConstraintSolver* solver = world.getConstraintSolver();
    btDispatcher* dispatcher = world.getDispatcher();
    btIDebugDraw* debugDrawer = world.getDebugDrawer();
    solver->prepareSolve(world.getNumCollisionObjects(), dispatcher->getNumManifolds());
    IslandScratch& s = Scratch();
    BuildIslands(*islands, dispatcher, world, s);

    // The islands' manifolds in order. The keys' islands are read after the build, as Bullet's
    // sort reads them (a kinematic body woken above keeps its tag).
    const int numManifolds = s.keyed.size();
    for (int i = 0; i < numManifolds; ++i) s.keyed[i].island = IslandOf(s.keyed[i].manifold);
    if (world.getDispatchInfo().m_deterministicOverlappingPairs) {
        s.keyed.quickSort(ByIslandThenIds());
    } else {
        // Only the island counts here. The order inside an island then follows from the
        // quicksort's own steps, which is why the same algorithm must be used.
        s.keyed.quickSort([](const KeyedManifold& l, const KeyedManifold& r) { return l.island < r.island; });
    }
    s.manifolds.resize(static_cast<size_t>(numManifolds));
    // solveGroup takes a plain array of manifold pointers, so the sorted order is copied out of
    // the keys; index i means the same manifold in both arrays.
    for (int i = 0; i < numManifolds; ++i) s.manifolds[static_cast<size_t>(i)] = s.keyed[i].manifold;

    const int batchSize = info.m_minimumSolverBatchSize;
    s.batchBodies.clear();
    s.batchManifolds.clear();
    // Solves what has been gathered and empties the batch for the next islands. The null and 0
    // stand for the joints, which were ruled out at the top.
    auto solveBatch = [&] {
        solver->solveGroup(s.batchBodies.empty() ? nullptr : s.batchBodies.data(), static_cast<int>(s.batchBodies.size()),
                           s.batchManifolds.empty() ? nullptr : s.batchManifolds.data(),
                           static_cast<int>(s.batchManifolds.size()), nullptr, 0, info, debugDrawer, dispatcher);
        s.batchBodies.clear();
        s.batchManifolds.clear();
    };
    btCollisionObjectArray& objects = world.getCollisionObjectArray();
    btUnionFind& uf = islands->getUnionFind();
    const int numElem = uf.getNumElements();
    // One cursor is enough because the manifolds and the union find elements are both sorted by
    // island. It points to the first manifold not yet matched to an island.
    int startManifold = 0, endManifold = 1;
    for (int start = 0, end = 1; start < numElem; start = end) {
        const int islandId = uf.getElement(start).m_id;
        bool sleeping = true;
        s.islandBodies.clear();
        for (end = start; end < numElem && uf.getElement(end).m_id == islandId; ++end) {
            btCollisionObject* o = objects[uf.getElement(end).m_sz];
            s.islandBodies.push_back(o);
            // A single active object makes the whole island take part; its resting members are
            // then passed to the solver as well.
            if (o->isActive()) sleeping = false;
        }
        int islandManifolds = 0;
        btPersistentManifold** first = nullptr;
        // An island without manifolds leaves first null and the count 0, and the cursor waits for
        // a later island.
        if (startManifold < numManifolds && s.keyed[startManifold].island == islandId) {
            first = &s.manifolds[static_cast<size_t>(startManifold)];
            for (endManifold = startManifold + 1; endManifold < numManifolds && s.keyed[endManifold].island == islandId;
                 ++endManifold) {
            }
            islandManifolds = endManifold - startManifold;
        }
        if (!sleeping) {
            // With a batch size of 1 or less nothing is gathered and each awake island gets its
            // own solveGroup call.
            if (batchSize <= 1) {
                solver->solveGroup(s.islandBodies.data(), static_cast<int>(s.islandBodies.size()), first, islandManifolds,
                                   nullptr, 0, info, debugDrawer, dispatcher);
            } else {
                s.batchBodies.insert(s.batchBodies.end(), s.islandBodies.begin(), s.islandBodies.end());
                if (islandManifolds) s.batchManifolds.insert(s.batchManifolds.end(), first, first + islandManifolds);
                // Islands are never divided. With a batch size of 128, islands of 100 and 20
                // manifolds are held back at 120, and a further one of 15 makes 135, so all three
                // are solved together.
                if (static_cast<int>(s.batchManifolds.size()) > batchSize) solveBatch();
            }
        }
        // A sleeping island's manifolds are passed over too, or the cursor would stay on them and
        // no later island would find its own. Without manifolds endManifold is left from an
        // earlier island and must not be used.
        if (islandManifolds) startManifold = endManifold;
    }
    // Solves the islands left below the batch size. It runs even with an empty batch, which is why
    // the null pointers above and the empty pool test in solveSingleIteration are needed.
    solveBatch();
    solver->allSolved(info, debugDrawer);
    return true;
}

}  // namespace engine::physics_detail
