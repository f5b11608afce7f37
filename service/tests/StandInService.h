#pragma once
// Scripts and reads the stand-in web service that the test driver started beside this
// executable's settings.ini (tests/peers/web_service.py describes the control requests).
#include <string>
#include <vector>

#include <gtest/gtest.h>

struct RecordedRequest {
    std::string json; // UTF-8, exactly as the client wrote it; "<undecodable>" for a broken body
    bool lineFeeds;   // the posted body held line feeds
};

void ResetStandIn();
// Every later request to path gets this answer (a stand-in answer object, UTF-8 JSON).
void ScriptAnswer(const std::string& path, const std::string& answer);
// The next requests to path get these answers (a JSON array), later ones the path's default.
void ScriptQueue(const std::string& path, const std::string& answers);
std::vector<RecordedRequest> RecordedRequests(const std::string& path);
// The JSON of the only request posted to path since the last reset ("" when there were others).
std::string OnlyRequest(const std::string& path);

// Stand-in answer objects.
std::string JsonAnswer(const std::string& json);
std::string SealedRemoteAnswer(const std::string& remoteJson);
std::string PlainAnswer(const std::string& jsonStringLiteral);
std::string BodyAnswer(const std::string& jsonStringLiteral);

// A fresh stand-in and a signed-in client holding kFixtureToken.
class StandInTest : public ::testing::Test {
protected:
    static const char kFixtureToken[];
    void SetUp() override;
};

std::string YesNo(bool value);
