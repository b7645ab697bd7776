// Must not build: the job's answer is dropped, so a write the database refused on the worker would pass unseen.
#include "app/work/LongWork.h"
#include "common/db/CDataAccess.h"

void StoreWithoutLooking(CDataAccess& db) {
    LongWork work("正在保存，请稍候...");
    work.OnDatabase(db, [](ui::WorkMonitor&, CDataAccess& lent) { return lent.Execute("delete from AD02"); });
}
