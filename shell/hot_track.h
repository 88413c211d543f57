// Hot tracking, as the parse-error kinds and the help topics show it: a
// hand over the entries of a list and the entry under the pointer underlined.
#pragma once

class QAbstractItemView;

void enableHotTracking(QAbstractItemView *view);
