/*
 * Holds the process-wide client and builds the request carrying just its stored token.
 */
#include "WebApiClient.h"

#include "WebApiEnvelope.h"

CWebApiClient& GetWebApiClient()
{
    static CWebApiClient client;
    return client;
}

std::string CWebApiClient::TokenRequest() const
{
    return WebApiRequest().Add("web_token", m_webToken).Json();
}
