/*
 * Ties libcurl's global start and cleanup to one object's constructor and destructor.
 */
#include "CurlGlobal.h"

#include <curl/curl.h>

CCurlGlobal::CCurlGlobal()
{
    curl_global_init(CURL_GLOBAL_ALL);
}

CCurlGlobal::~CCurlGlobal()
{
    curl_global_cleanup();
}
