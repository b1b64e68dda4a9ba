// The client loop's running sum of waits.
#ifndef ZELK_NET_WAIT_SUM_H
#define ZELK_NET_WAIT_SUM_H

namespace zelk {

/// The summed wait handed to handleTimeout after one more wait of
/// interval_msec (both >= 0): held at INT_MAX rather than overflowing, as
/// the count of time-outs is, for a coach left waiting for months.
int sumWaitMSec(int waited_msec, int interval_msec);

}  // namespace zelk

#endif
