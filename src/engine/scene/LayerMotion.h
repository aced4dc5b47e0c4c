#pragma once
// The rigid moves a layer went through since it was made: exact quarter turns about X and
// translations. A point p moves to turn * p + offset, turn being a signed permutation of the
// axes, so moves compose and undo without rounding in the turn. The ray queries use it to follow
// a moved layer without rebuilding its search structure.

namespace mx::engine
{

struct LayerMotion
{
    int turn[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    double offset[3] = {0, 0, 0};

    bool operator==(const LayerMotion&) const = default;

    bool turnIsIdentity() const
    {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                if (turn[r][c] != (r == c ? 1 : 0))
                    return false;
        return true;
    }

    // out = turn * p + offset.
    void apply(const double p[3], double out[3]) const
    {
        double q[3];
        turnOnly(p, q);
        for (int r = 0; r < 3; ++r)
            out[r] = q[r] + offset[r];
    }
    // out = turn * d (a direction).
    void turnOnly(const double d[3], double out[3]) const
    {
        for (int r = 0; r < 3; ++r)
            out[r] = turn[r][0] * d[0] + turn[r][1] * d[1] + turn[r][2] * d[2];
    }
    // The inverse of turnOnly: out = turn^T * d.
    void turnBack(const double d[3], double out[3]) const
    {
        for (int c = 0; c < 3; ++c)
            out[c] = turn[0][c] * d[0] + turn[1][c] * d[1] + turn[2][c] * d[2];
    }
    // The inverse of apply: out = turn^T * (p - offset).
    void unapply(const double p[3], double out[3]) const
    {
        const double d[3] = {p[0] - offset[0], p[1] - offset[1], p[2] - offset[2]};
        turnBack(d, out);
    }

    // This motion followed by a translation.
    void thenTranslate(const double d[3])
    {
        for (int r = 0; r < 3; ++r)
            offset[r] += d[r];
    }
    // This motion followed by the quarter turn q (a signed permutation).
    void thenTurn(const int q[3][3])
    {
        LayerMotion next;
        for (int r = 0; r < 3; ++r)
        {
            for (int c = 0; c < 3; ++c)
                next.turn[r][c] = q[r][0] * turn[0][c] + q[r][1] * turn[1][c] + q[r][2] * turn[2][c];
            next.offset[r] = q[r][0] * offset[0] + q[r][1] * offset[1] + q[r][2] * offset[2];
        }
        *this = next;
    }

    // The motion that takes points from where `from` left them to where `to` leaves them:
    // to after the inverse of from.
    static LayerMotion between(const LayerMotion& from, const LayerMotion& to)
    {
        LayerMotion m;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                m.turn[r][c] = to.turn[r][0] * from.turn[c][0] + to.turn[r][1] * from.turn[c][1] +
                               to.turn[r][2] * from.turn[c][2];
        double moved[3];
        m.turnOnly(from.offset, moved);
        for (int r = 0; r < 3; ++r)
            m.offset[r] = to.offset[r] - moved[r];
        return m;
    }
};

} // namespace mx::engine
