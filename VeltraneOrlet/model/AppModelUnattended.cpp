#include "VeltraneOrlet/model/AppModel.hpp"

namespace VeltraneOrlet {

// Takes the window snapshot when one was asked for and no scan will come to trigger it.
void AppModel::scheduleSnapshotWithoutScan() {}

// After a scan: the snapshot when asked for, then the end of the process with "--quit-after-scan".
void AppModel::afterScanQA() {}

} // namespace VeltraneOrlet
