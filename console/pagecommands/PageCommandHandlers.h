#pragma once
// The page commands that navigate, view performance data, describe this machine, queue a page's
// statistics record and refresh the pending counters; and the list of all eight as the JS command
// thread walks it.
#include <memory>
#include <vector>

#include "KQJ2CHandleBase.h"

class CKQJ2CNavigationNewNetbar : public CKQJ2CHandleBase {
public:
    ~CKQJ2CNavigationNewNetbar() override = default;
    std::string Handle(const rapidjson::Document& request, DlgMain* dlg) override;
};

class CKQJ2CGotoSingleNetbar : public CKQJ2CHandleBase {
public:
    ~CKQJ2CGotoSingleNetbar() override = default;
    std::string Handle(const rapidjson::Document& request, DlgMain* dlg) override;
};

class CKQJ2CHandlePerformanceData : public CKQJ2CHandleBase {
public:
    ~CKQJ2CHandlePerformanceData() override = default;
    std::string Handle(const rapidjson::Document& request, DlgMain* dlg) override;
};

class CKQJ2CRequestSysInfo : public CKQJ2CHandleBase {
public:
    ~CKQJ2CRequestSysInfo() override = default;
    std::string Handle(const rapidjson::Document& request, DlgMain* dlg) override;
};

class CKQJ2CDataStatistics : public CKQJ2CHandleBase {
public:
    ~CKQJ2CDataStatistics() override = default;
    std::string Handle(const rapidjson::Document& request, DlgMain* dlg) override;
};

class KQJ2CRefreshPendingNum : public CKQJ2CHandleBase {
public:
    ~KQJ2CRefreshPendingNum() override = default;
    std::string Handle(const rapidjson::Document& request, DlgMain* dlg) override;
};

// The eight handlers, named, in the order the first matching name is looked for.
std::vector<std::unique_ptr<CKQJ2CHandleBase>> CreatePageCommandHandlers();
