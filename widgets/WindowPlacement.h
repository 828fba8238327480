#pragma once
// Places a window in the middle of the primary screen, frame included.
class QWidget;

// Before a window's first showing its frame is not known yet and the frame
// geometry is the client's; from the second showing on it is exact.
void CentreOnPrimaryScreen(QWidget *window);
