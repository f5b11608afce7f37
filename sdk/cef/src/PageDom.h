#pragma once
// What a page's document offers beyond its address: document.title, which the page's title block
// follows, and getElementById(id) with textContent and innerText reading and replacing the text of
// the block the element starts.
#include "duktape.h"

// Inside a protected body: defines them on the document object on top of the stack.
void DefineDocumentMembers(duk_context* ctx);
