// Event arguments, requests, responses, headers, deferrals and settings.
#include <cwctype>

#include "objects.h"
#include "queue.h"
#include "transcript.h"

namespace standin {
namespace {

// Header names are compared case-insensitively, so "content-type" matches "Content-Type". The
// length check lets names of different sizes fail without calling _wcsicmp.
bool same_name(const std::wstring& a, const std::wstring& b) {
    return a.size() == b.size() && _wcsicmp(a.c_str(), b.c_str()) == 0;
}

// Strips leading and trailing whitespace as classified by iswspace, which includes a trailing '\r'
// left over from "\r\n" line endings. A string of only spaces gives an empty result, because the
// two indices meet.
std::wstring trimmed(const std::wstring& text) {
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && std::iswspace(text[first]) != 0) ++first;
    while (last > first && std::iswspace(text[last - 1]) != 0) --last;
    return text.substr(first, last - first);
}

// "Name: value" lines, as CreateWebResourceResponse takes them.
std::vector<std::pair<std::wstring, std::wstring>> parse_headers(const std::wstring& text) {
    // Splits on '\n' and keeps only lines that contain a colon. Lines without one, including blank
    // lines, are dropped. Duplicate names are kept in their original order.
    std::vector<std::pair<std::wstring, std::wstring>> headers;
    std::size_t start = 0;
    // Using <= lets the last line be read even when it has no trailing newline. For empty text,
    // one empty line is read, it has no colon, start becomes 1, and the loop ends with an empty
    // vector.
    while (start <= text.size()) {
        std::size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) end = text.size();
        const std::wstring line = text.substr(start, end - start);
        // Only the first colon splits the line, so "Host: a:80" gives the name "Host" and the
        // value "a:80". Both parts are trimmed, so "A :  1 " gives ("A", "1").
        const std::size_t colon = line.find(L':');
        if (colon != std::wstring::npos) {
            headers.emplace_back(trimmed(line.substr(0, colon)), trimmed(line.substr(colon + 1)));
        }
        // end is either the newline or text.size(), so start passes text.size() after the last
        // line and the loop stops.
        start = end + 1;
    }
    return headers;
}

}  // namespace

// ---- Deferral ----

Deferral::Deferral()
    : Object(vtable_once([] {
                 // The vtable is built once and shared by every Deferral. Only Complete is routed,
                 // to complete().
                 return VtableBuilder<ICoreWebView2Deferral>()
                     .on<&ICoreWebView2Deferral::Complete, &Deferral::complete>()
                     .build();
             }),
             {IID_ICoreWebView2Deferral}) {}

// Completion is one-shot. A second Complete call is a no-op that still returns S_OK.
HRESULT Deferral::complete() {
    if (completed_) return S_OK;
    completed_ = true;
    // The stored continuation is moved out and handed to post rather than called inline, so it
    // does not run inside the caller's Complete call.
    if (then_) post(std::move(then_));
    return S_OK;
}

// If completion has already happened, the continuation runs at once on the current call. Otherwise
// it is stored, and a second call before completion replaces the earlier stored continuation.
void Deferral::when_complete(std::function<void()> then) {
    if (completed_) {
        then();
    } else {
        then_ = std::move(then);
    }
}

// An empty deferral means no handler asked for one, so the continuation runs immediately.
// Otherwise it waits for Complete.
void after_deferral(const Ref<Deferral>& deferral, std::function<void()> then) {
    if (deferral) {
        deferral->when_complete(std::move(then));
    } else {
        then();
    }
}

// ---- Headers ----

HeadersIterator::HeadersIterator(std::vector<std::pair<std::wstring, std::wstring>> headers)
    : Object(vtable_once([] {
                 // Routes the three iterator methods. The iterator owns its own copy of the pairs,
                 // so changes to the collection it came from do not affect it.
                 return VtableBuilder<ICoreWebView2HttpHeadersCollectionIterator>()
                     .on<&ICoreWebView2HttpHeadersCollectionIterator::GetCurrentHeader,
                         &HeadersIterator::get_current_header>()
                     .on<&ICoreWebView2HttpHeadersCollectionIterator::get_HasCurrentHeader,
                         &HeadersIterator::get_has_current_header>()
                     .on<&ICoreWebView2HttpHeadersCollectionIterator::MoveNext,
                         &HeadersIterator::move_next>()
                     .build();
             }),
             {IID_ICoreWebView2HttpHeadersCollectionIterator}),
      headers_(std::move(headers)) {}

// Fails with E_FAIL once the position is past the last pair. If copying the name fails, that
// HRESULT is returned and the value is not written.
HRESULT HeadersIterator::get_current_header(LPWSTR* name, LPWSTR* value) {
    if (position_ >= headers_.size()) return E_FAIL;
    const HRESULT result = copy_out(headers_[position_].first, name);
    return FAILED(result) ? result : copy_out(headers_[position_].second, value);
}

// The result is TRUE while the position is inside the vector. For an empty vector it is FALSE from
// the start.
HRESULT HeadersIterator::get_has_current_header(BOOL* has_current) {
    if (has_current == nullptr) return E_POINTER;
    *has_current = position_ < headers_.size() ? TRUE : FALSE;
    return S_OK;
}

// The position stops at size(), so calling MoveNext past the end keeps reporting FALSE instead of
// running further. The has-next answer comes from the same check that get_has_current_header uses.
HRESULT HeadersIterator::move_next(BOOL* has_next) {
    if (position_ < headers_.size()) ++position_;
    return get_has_current_header(has_next);
}

namespace {

// The request-side table includes SetHeader and RemoveHeader. It is a function-local static, so it
// is built on first use and shared by every request Headers.
const std::vector<Slot>& request_headers_vtable() {
    using I = ICoreWebView2HttpRequestHeaders;
    static const auto table = VtableBuilder<I>()
                                  .on<&I::GetHeader, &Headers::get_header>()
                                  .on<&I::GetHeaders, &Headers::get_headers>()
                                  .on<&I::Contains, &Headers::contains>()
                                  .on<&I::SetHeader, &Headers::set_header>()
                                  .on<&I::RemoveHeader, &Headers::remove_header>()
                                  .on<&I::GetIterator, &Headers::get_iterator>()
                                  .build();
    return table;
}

// The response-side table exposes AppendHeader, which allows duplicates, but has no SetHeader or
// RemoveHeader. It shares the same Headers member functions as the request table.
const std::vector<Slot>& response_headers_vtable() {
    using I = ICoreWebView2HttpResponseHeaders;
    static const auto table = VtableBuilder<I>()
                                  .on<&I::AppendHeader, &Headers::append_header>()
                                  .on<&I::Contains, &Headers::contains>()
                                  .on<&I::GetHeader, &Headers::get_header>()
                                  .on<&I::GetHeaders, &Headers::get_headers>()
                                  .on<&I::GetIterator, &Headers::get_iterator>()
                                  .build();
    return table;
}

}  // namespace

// The kind chooses both the vtable and the single IID the object answers to. The text is parsed
// once here, so "A: 1\nB: 2" starts as two pairs.
Headers::Headers(Kind kind, const std::wstring& text)
    : Object(kind == Kind::request ? request_headers_vtable() : response_headers_vtable(),
             {kind == Kind::request ? IID_ICoreWebView2HttpRequestHeaders
                                    : IID_ICoreWebView2HttpResponseHeaders}),
      headers_(parse_headers(text)) {}

// Returns the value of the first case-insensitive match, or an empty string when there is none. An
// absent header therefore looks the same as one with an empty value.
std::wstring Headers::find(const std::wstring& name) const {
    for (const auto& header : headers_) {
        if (same_name(header.first, name)) return header.second;
    }
    return {};
}

// Like find, only the first matching pair is returned. A missing name gives
// HRESULT_FROM_WIN32(ERROR_NOT_FOUND) rather than S_OK with an empty string.
HRESULT Headers::get_header(LPCWSTR name, LPWSTR* value) {
    if (name == nullptr) return E_INVALIDARG;
    for (const auto& header : headers_) {
        if (same_name(header.first, name)) return copy_out(header.second, value);
    }
    return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
}

// Collects every pair whose name matches into a new iterator. With headers ("A","1"), ("b","2"),
// ("a","3"), asking for "a" yields 1 then 3. No match gives an iterator that is empty from the
// start, not an error.
HRESULT Headers::get_headers(LPCWSTR name, ICoreWebView2HttpHeadersCollectionIterator** value) {
    if (name == nullptr || value == nullptr) return E_POINTER;
    std::vector<std::pair<std::wstring, std::wstring>> matching;
    for (const auto& header : headers_) {
        if (same_name(header.first, name)) matching.push_back(header);
    }
    *value = make<HeadersIterator>(std::move(matching))
                 ->share<ICoreWebView2HttpHeadersCollectionIterator>();
    return S_OK;
}

// The loop does not stop early, but the result is the same: TRUE if at least one pair matches.
HRESULT Headers::contains(LPCWSTR name, BOOL* value) {
    if (name == nullptr || value == nullptr) return E_POINTER;
    *value = FALSE;
    for (const auto& header : headers_) {
        if (same_name(header.first, name)) *value = TRUE;
    }
    return S_OK;
}

// Removes every existing pair with that name (compared case-insensitively), then appends the new
// one at the end. Replacing a header therefore moves it to the last position and collapses any
// duplicates into one.
HRESULT Headers::set_header(LPCWSTR name, LPCWSTR value) {
    if (name == nullptr || value == nullptr) return E_POINTER;
    remove_header(name);
    headers_.emplace_back(name, value);
    return S_OK;
}

// Unlike set_header, this keeps any earlier pairs with the same name, so get_headers can then
// return several.
HRESULT Headers::append_header(LPCWSTR name, LPCWSTR value) {
    if (name == nullptr || value == nullptr) return E_POINTER;
    headers_.emplace_back(name, value);
    return S_OK;
}

// Removes all case-insensitive matches. A name that is not present still returns S_OK.
HRESULT Headers::remove_header(LPCWSTR name) {
    if (name == nullptr) return E_POINTER;
    std::erase_if(headers_, [&](const auto& header) { return same_name(header.first, name); });
    return S_OK;
}

// The iterator gets a copy of the current pairs, so headers set after this call do not show up in
// it.
HRESULT Headers::get_iterator(ICoreWebView2HttpHeadersCollectionIterator** value) {
    if (value == nullptr) return E_POINTER;
    *value = make<HeadersIterator>(headers_)->share<ICoreWebView2HttpHeadersCollectionIterator>();
    return S_OK;
}

// ---- Request and response ----

Request::Request(std::wstring uri)
    : Object(vtable_once([] {
                 // The headers object is created empty by the member initializer and lives as long
                 // as the request. get_headers always hands out that same object.
                 return VtableBuilder<ICoreWebView2WebResourceRequest>()
                     .on<&ICoreWebView2WebResourceRequest::get_Uri, &Request::get_uri>()
                     .on<&ICoreWebView2WebResourceRequest::put_Uri, &Request::put_uri>()
                     .on<&ICoreWebView2WebResourceRequest::get_Method, &Request::get_method>()
                     .on<&ICoreWebView2WebResourceRequest::put_Method, &Request::put_method>()
                     .on<&ICoreWebView2WebResourceRequest::get_Content, &Request::get_content>()
                     .on<&ICoreWebView2WebResourceRequest::put_Content, &Request::put_content>()
                     .on<&ICoreWebView2WebResourceRequest::get_Headers, &Request::get_headers>()
                     .build();
             }),
             {IID_ICoreWebView2WebResourceRequest}),
      uri_(std::move(uri)),
      headers_(make<Headers>(Headers::Kind::request, L"")) {}

// copy_out decides what happens for a null out-pointer. No separate check is done here.
HRESULT Request::get_uri(LPWSTR* uri) {
    return copy_out(uri_, uri);
}
// A null URI is rejected and the stored one is kept. Any other string replaces it outright.
HRESULT Request::put_uri(LPCWSTR uri) {
    if (uri == nullptr) return E_POINTER;
    uri_ = uri;
    return S_OK;
}
HRESULT Request::get_method(LPWSTR* method) {
    return copy_out(method_, method);
}
// The method string is stored as given, with no check of its value.
HRESULT Request::put_method(LPCWSTR method) {
    if (method == nullptr) return E_POINTER;
    method_ = method;
    return S_OK;
}
// No content stream is ever kept, so callers always get null with S_OK.
HRESULT Request::get_content(IStream** content) {
    if (content == nullptr) return E_POINTER;
    *content = nullptr;
    return S_OK;
}
// The stream is neither stored nor AddRef'd, so it has no effect on what get_content returns.
HRESULT Request::put_content(IStream*) {
    return S_OK;
}
// Every call returns the same Headers object, so a header set through one reference is seen
// through the others.
HRESULT Request::get_headers(ICoreWebView2HttpRequestHeaders** headers) {
    if (headers == nullptr) return E_POINTER;
    *headers = headers_->share<ICoreWebView2HttpRequestHeaders>();
    return S_OK;
}

// The headers text is parsed with the same "Name: value" rules as parse_headers. The status code
// and reason are stored without any check.
Response::Response(IStream* content, int status, std::wstring reason, const std::wstring& headers)
    : Object(vtable_once([] {
                 // Routes content, headers, status code and reason phrase to the members below.
                 return VtableBuilder<ICoreWebView2WebResourceResponse>()
                     .on<&ICoreWebView2WebResourceResponse::get_Content, &Response::get_content>()
                     .on<&ICoreWebView2WebResourceResponse::put_Content, &Response::put_content>()
                     .on<&ICoreWebView2WebResourceResponse::get_Headers, &Response::get_headers>()
                     .on<&ICoreWebView2WebResourceResponse::get_StatusCode,
                         &Response::get_status_code>()
                     .on<&ICoreWebView2WebResourceResponse::put_StatusCode,
                         &Response::put_status_code>()
                     .on<&ICoreWebView2WebResourceResponse::get_ReasonPhrase,
                         &Response::get_reason_phrase>()
                     .on<&ICoreWebView2WebResourceResponse::put_ReasonPhrase,
                         &Response::put_reason_phrase>()
                     .build();
             }),
             {IID_ICoreWebView2WebResourceResponse}),
      status_(status),
      reason_(std::move(reason)),
      headers_(make<Headers>(Headers::Kind::response, headers)) {
    // Going through put_content makes the response hold its own reference to the stream, or null,
    // which the destructor then releases.
    put_content(content);
}

Response::~Response() {
    // Releases the one reference taken by put_content, if a stream was set.
    if (content_ != nullptr) content_->Release();
}

// The caller receives its own reference and must release it. A null stream is returned as null
// with S_OK.
HRESULT Response::get_content(IStream** content) {
    if (content == nullptr) return E_POINTER;
    *content = content_;
    if (content_ != nullptr) content_->AddRef();
    return S_OK;
}
// The new stream is AddRef'd before the old one is released, so putting the same stream again does
// not drop its count to zero in between.
HRESULT Response::put_content(IStream* content) {
    if (content != nullptr) content->AddRef();
    if (content_ != nullptr) content_->Release();
    content_ = content;
    return S_OK;
}
HRESULT Response::get_headers(ICoreWebView2HttpResponseHeaders** headers) {
    if (headers == nullptr) return E_POINTER;
    *headers = headers_->share<ICoreWebView2HttpResponseHeaders>();
    return S_OK;
}
// Returns whatever was last stored, either from the constructor or from put_status_code.
HRESULT Response::get_status_code(int* status) {
    if (status == nullptr) return E_POINTER;
    *status = status_;
    return S_OK;
}
// Any int is accepted, with no range check.
HRESULT Response::put_status_code(int status) {
    status_ = status;
    return S_OK;
}
HRESULT Response::get_reason_phrase(LPWSTR* reason) {
    return copy_out(reason_, reason);
}
// Null is rejected and leaves the old reason in place.
HRESULT Response::put_reason_phrase(LPCWSTR reason) {
    if (reason == nullptr) return E_POINTER;
    reason_ = reason;
    return S_OK;
}

// Builds a one-line summary, "status content-type bytes". For example, status 200 with "text/html"
// and 1234 bytes of body gives "200 text/html 1234". "-" stands in for a missing Content-Type
// header.
std::string Response::describe() {
    std::size_t body = 0;
    // Reads the stream from its current position to its end, counting bytes. This moves the
    // stream's read position, so a later reader starts where this one stopped.
    if (content_ != nullptr) {
        char buffer[4096];
        ULONG read = 0;
        while (SUCCEEDED(content_->Read(buffer, sizeof buffer, &read)) && read > 0) body += read;
    }
    // The lookup is case-insensitive and takes the first Content-Type pair if there are several.
    // The value is converted to UTF-8 for the narrow result string.
    const std::wstring type = headers_->find(L"Content-Type");
    return std::to_string(status_) + " " + (type.empty() ? "-" : utf8(type)) + " " +
           std::to_string(body);
}

// ---- Event arguments ----

ResourceRequestedArgs::ResourceRequestedArgs(std::wstring uri,
                                             COREWEBVIEW2_WEB_RESOURCE_CONTEXT context)
    : Object(vtable_once([] {
                 // The request object is made once in the constructor. The response starts null
                 // and the deferral starts empty until a handler asks for them.
                 return VtableBuilder<ICoreWebView2WebResourceRequestedEventArgs>()
                     .on<&ICoreWebView2WebResourceRequestedEventArgs::get_Request,
                         &ResourceRequestedArgs::get_request>()
                     .on<&ICoreWebView2WebResourceRequestedEventArgs::get_Response,
                         &ResourceRequestedArgs::get_response>()
                     .on<&ICoreWebView2WebResourceRequestedEventArgs::put_Response,
                         &ResourceRequestedArgs::put_response>()
                     .on<&ICoreWebView2WebResourceRequestedEventArgs::GetDeferral,
                         &ResourceRequestedArgs::get_deferral>()
                     .on<&ICoreWebView2WebResourceRequestedEventArgs::get_ResourceContext,
                         &ResourceRequestedArgs::get_resource_context>()
                     .build();
             }),
             {IID_ICoreWebView2WebResourceRequestedEventArgs}),
      request_(make<Request>(std::move(uri))),
      context_(context) {}

// Drops the reference that put_response took on the stored response, if there is one.
ResourceRequestedArgs::~ResourceRequestedArgs() {
    if (response_ != nullptr) response_->release();
}

// Always the same Request object, so changes a handler makes to the URI or headers persist on
// these args.
HRESULT ResourceRequestedArgs::get_request(ICoreWebView2WebResourceRequest** request) {
    if (request == nullptr) return E_POINTER;
    *request = request_->share<ICoreWebView2WebResourceRequest>();
    return S_OK;
}

// A null response is returned as null with S_OK, meaning no handler has supplied one yet.
HRESULT ResourceRequestedArgs::get_response(ICoreWebView2WebResourceResponse** response) {
    if (response == nullptr) return E_POINTER;
    *response =
        response_ == nullptr ? nullptr : response_->share<ICoreWebView2WebResourceResponse>();
    return S_OK;
}

// Only responses this stand-in made (CreateWebResourceResponse) can be given back.
HRESULT ResourceRequestedArgs::put_response(ICoreWebView2WebResourceResponse* response) {
    // The interface pointer is treated as a Face whose owner field leads back to the Response
    // object. Passing null clears the stored response.
    Response* given = response == nullptr
                          ? nullptr
                          : static_cast<Response*>(reinterpret_cast<Face*>(response)->owner);
    // The new response is referenced before the old one is released, so passing the current
    // response again keeps it alive.
    if (given != nullptr) given->add_ref();
    if (response_ != nullptr) response_->release();
    response_ = given;
    return S_OK;
}

// The deferral is created only on the first call, and later calls return the same one. A handler
// that never calls this leaves deferral_ empty.
HRESULT ResourceRequestedArgs::get_deferral(ICoreWebView2Deferral** deferral) {
    if (deferral == nullptr) return E_POINTER;
    if (!deferral_) deferral_ = make<Deferral>();
    *deferral = deferral_->share<ICoreWebView2Deferral>();
    return S_OK;
}

// Returns the context given to the constructor, unchanged.
HRESULT ResourceRequestedArgs::get_resource_context(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context) {
    if (context == nullptr) return E_POINTER;
    *context = context_;
    return S_OK;
}

NavigationStartingArgs::NavigationStartingArgs(std::wstring uri, bool user_initiated,
                                               UINT64 navigation_id)
    : Object(vtable_once([] {
                 // The request headers start empty, and the redirect flag is fixed at FALSE by
                 // get_is_redirected.
                 return VtableBuilder<ICoreWebView2NavigationStartingEventArgs>()
                     .on<&ICoreWebView2NavigationStartingEventArgs::get_Uri,
                         &NavigationStartingArgs::get_uri>()
                     .on<&ICoreWebView2NavigationStartingEventArgs::get_IsUserInitiated,
                         &NavigationStartingArgs::get_is_user_initiated>()
                     .on<&ICoreWebView2NavigationStartingEventArgs::get_IsRedirected,
                         &NavigationStartingArgs::get_is_redirected>()
                     .on<&ICoreWebView2NavigationStartingEventArgs::get_RequestHeaders,
                         &NavigationStartingArgs::get_request_headers>()
                     .on<&ICoreWebView2NavigationStartingEventArgs::get_Cancel,
                         &NavigationStartingArgs::get_cancel>()
                     .on<&ICoreWebView2NavigationStartingEventArgs::put_Cancel,
                         &NavigationStartingArgs::put_cancel>()
                     .on<&ICoreWebView2NavigationStartingEventArgs::get_NavigationId,
                         &NavigationStartingArgs::get_navigation_id>()
                     .build();
             }),
             {IID_ICoreWebView2NavigationStartingEventArgs}),
      uri_(std::move(uri)),
      user_initiated_(user_initiated ? TRUE : FALSE),
      navigation_id_(navigation_id),
      headers_(make<Headers>(Headers::Kind::request, L"")) {}

// Returns the URI this navigation was created with.
HRESULT NavigationStartingArgs::get_uri(LPWSTR* uri) {
    return copy_out(uri_, uri);
}
// The bool from the constructor was converted to TRUE or FALSE, so callers only ever see those two
// values.
HRESULT NavigationStartingArgs::get_is_user_initiated(BOOL* value) {
    if (value == nullptr) return E_POINTER;
    *value = user_initiated_;
    return S_OK;
}
// Every navigation reports that it was not redirected.
HRESULT NavigationStartingArgs::get_is_redirected(BOOL* value) {
    if (value == nullptr) return E_POINTER;
    *value = FALSE;
    return S_OK;
}
// Returns the same headers object on each call. It starts with no pairs.
HRESULT NavigationStartingArgs::get_request_headers(ICoreWebView2HttpRequestHeaders** headers) {
    if (headers == nullptr) return E_POINTER;
    *headers = headers_->share<ICoreWebView2HttpRequestHeaders>();
    return S_OK;
}
// Reports whatever a handler last stored with put_cancel.
HRESULT NavigationStartingArgs::get_cancel(BOOL* cancel) {
    if (cancel == nullptr) return E_POINTER;
    *cancel = cancel_;
    return S_OK;
}
// Any BOOL value is stored as given. Whoever reads cancel_ decides what it means.
HRESULT NavigationStartingArgs::put_cancel(BOOL cancel) {
    cancel_ = cancel;
    return S_OK;
}
// The id given at construction, which lets starting, content-loading and completed args for the
// same navigation be matched up.
HRESULT NavigationStartingArgs::get_navigation_id(UINT64* id) {
    if (id == nullptr) return E_POINTER;
    *id = navigation_id_;
    return S_OK;
}

// Completed args carry only the navigation id. Success and error status are fixed by the getters
// below.
NavigationCompletedArgs::NavigationCompletedArgs(UINT64 navigation_id)
    : Object(vtable_once([] {
                 return VtableBuilder<ICoreWebView2NavigationCompletedEventArgs>()
                     .on<&ICoreWebView2NavigationCompletedEventArgs::get_IsSuccess,
                         &NavigationCompletedArgs::get_is_success>()
                     .on<&ICoreWebView2NavigationCompletedEventArgs::get_WebErrorStatus,
                         &NavigationCompletedArgs::get_web_error_status>()
                     .on<&ICoreWebView2NavigationCompletedEventArgs::get_NavigationId,
                         &NavigationCompletedArgs::get_navigation_id>()
                     .build();
             }),
             {IID_ICoreWebView2NavigationCompletedEventArgs}),
      navigation_id_(navigation_id) {}

// Every navigation is reported as successful.
HRESULT NavigationCompletedArgs::get_is_success(BOOL* success) {
    if (success == nullptr) return E_POINTER;
    *success = TRUE;
    return S_OK;
}
// The error status is always COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN, regardless of outcome.
HRESULT NavigationCompletedArgs::get_web_error_status(COREWEBVIEW2_WEB_ERROR_STATUS* status) {
    if (status == nullptr) return E_POINTER;
    *status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
    return S_OK;
}
// Returns the id passed to the constructor.
HRESULT NavigationCompletedArgs::get_navigation_id(UINT64* id) {
    if (id == nullptr) return E_POINTER;
    *id = navigation_id_;
    return S_OK;
}

// Content-loading args carry only the navigation id. The error-page flag is fixed.
ContentLoadingArgs::ContentLoadingArgs(UINT64 navigation_id)
    : Object(vtable_once([] {
                 return VtableBuilder<ICoreWebView2ContentLoadingEventArgs>()
                     .on<&ICoreWebView2ContentLoadingEventArgs::get_IsErrorPage,
                         &ContentLoadingArgs::get_is_error_page>()
                     .on<&ICoreWebView2ContentLoadingEventArgs::get_NavigationId,
                         &ContentLoadingArgs::get_navigation_id>()
                     .build();
             }),
             {IID_ICoreWebView2ContentLoadingEventArgs}),
      navigation_id_(navigation_id) {}

// No page is ever reported as an error page.
HRESULT ContentLoadingArgs::get_is_error_page(BOOL* value) {
    if (value == nullptr) return E_POINTER;
    *value = FALSE;
    return S_OK;
}
// Returns the id passed to the constructor.
HRESULT ContentLoadingArgs::get_navigation_id(UINT64* id) {
    if (id == nullptr) return E_POINTER;
    *id = navigation_id_;
    return S_OK;
}

// The message is stored as JSON text. A string form is derived from it only on request.
WebMessageArgs::WebMessageArgs(std::wstring source, std::wstring json)
    : Object(vtable_once([] {
                 return VtableBuilder<ICoreWebView2WebMessageReceivedEventArgs>()
                     .on<&ICoreWebView2WebMessageReceivedEventArgs::get_Source,
                         &WebMessageArgs::get_source>()
                     .on<&ICoreWebView2WebMessageReceivedEventArgs::get_WebMessageAsJson,
                         &WebMessageArgs::get_web_message_as_json>()
                     .on<&ICoreWebView2WebMessageReceivedEventArgs::TryGetWebMessageAsString,
                         &WebMessageArgs::try_get_web_message_as_string>()
                     .build();
             }),
             {IID_ICoreWebView2WebMessageReceivedEventArgs}),
      source_(std::move(source)),
      json_(std::move(json)) {}

// Returns the source string given at construction.
HRESULT WebMessageArgs::get_source(LPWSTR* source) {
    return copy_out(source_, source);
}
// Returns the stored JSON text as it is, including the quotes of a string message.
HRESULT WebMessageArgs::get_web_message_as_json(LPWSTR* json) {
    return copy_out(json_, json);
}

// Only a message that is a JSON string has a string form; simple escapes are enough here.
HRESULT WebMessageArgs::try_get_web_message_as_string(LPWSTR* text) {
    // The out-pointer is cleared first, so on E_INVALIDARG the caller is left holding null.
    if (text == nullptr) return E_POINTER;
    *text = nullptr;
    // The text must begin and end with a double quote. An object such as {"a":1} or a bare number
    // is rejected.
    if (json_.size() < 2 || json_.front() != L'"' || json_.back() != L'"') return E_INVALIDARG;
    std::wstring value;
    // Walks the characters between the outer quotes.
    for (std::size_t i = 1; i + 1 < json_.size(); ++i) {
        wchar_t c = json_[i];
        if (c == L'\\' && i + 2 < json_.size()) {
            c = json_[++i];
            if (c == L'n') c = L'\n';
            if (c == L't') c = L'\t';
            if (c == L'r') c = L'\r';
        }
        value.push_back(c);
    }
    return copy_out(value, text);
}

// Key events carry only the kind and the virtual key. The lParam and the physical status are
// fixed.
AcceleratorKeyArgs::AcceleratorKeyArgs(COREWEBVIEW2_KEY_EVENT_KIND kind, UINT key)
    : Object(vtable_once([] {
                 using I = ICoreWebView2AcceleratorKeyPressedEventArgs;
                 using A = AcceleratorKeyArgs;
                 return VtableBuilder<I>()
                     .on<&I::get_KeyEventKind, &A::get_key_event_kind>()
                     .on<&I::get_VirtualKey, &A::get_virtual_key>()
                     .on<&I::get_KeyEventLParam, &A::get_key_event_lparam>()
                     .on<&I::get_PhysicalKeyStatus, &A::get_physical_key_status>()
                     .on<&I::get_Handled, &A::get_handled>()
                     .on<&I::put_Handled, &A::put_handled>()
                     .build();
             }),
             {IID_ICoreWebView2AcceleratorKeyPressedEventArgs}),
      kind_(kind),
      key_(key) {}

// Returns the kind given at construction.
HRESULT AcceleratorKeyArgs::get_key_event_kind(COREWEBVIEW2_KEY_EVENT_KIND* kind) {
    if (kind == nullptr) return E_POINTER;
    *kind = kind_;
    return S_OK;
}
// Returns the virtual key code as given.
HRESULT AcceleratorKeyArgs::get_virtual_key(UINT* key) {
    if (key == nullptr) return E_POINTER;
    *key = key_;
    return S_OK;
}
HRESULT AcceleratorKeyArgs::get_key_event_lparam(INT* lparam) {
    if (lparam == nullptr) return E_POINTER;
    *lparam = 1;  // one press, no repeat
    return S_OK;
}
// The first field of the structure is the repeat count, set to 1, matching the lParam above. Scan
// code and the remaining flags are zero.
HRESULT AcceleratorKeyArgs::get_physical_key_status(COREWEBVIEW2_PHYSICAL_KEY_STATUS* status) {
    if (status == nullptr) return E_POINTER;
    *status = COREWEBVIEW2_PHYSICAL_KEY_STATUS{1, 0, 0, 0, 0, 0};
    return S_OK;
}
// Reflects whatever a handler last stored with put_handled.
HRESULT AcceleratorKeyArgs::get_handled(BOOL* handled) {
    if (handled == nullptr) return E_POINTER;
    *handled = handled_;
    return S_OK;
}
// Any BOOL value is stored as given.
HRESULT AcceleratorKeyArgs::put_handled(BOOL handled) {
    handled_ = handled;
    return S_OK;
}

// Holds the requested URI, an optional new ICoreWebView2 with its own reference, a handled flag
// and a lazily made deferral.
NewWindowArgs::NewWindowArgs(std::wstring uri)
    : Object(
          vtable_once([] {
              return VtableBuilder<ICoreWebView2NewWindowRequestedEventArgs>()
                  .on<&ICoreWebView2NewWindowRequestedEventArgs::get_Uri, &NewWindowArgs::get_uri>()
                  .on<&ICoreWebView2NewWindowRequestedEventArgs::put_NewWindow,
                      &NewWindowArgs::put_new_window>()
                  .on<&ICoreWebView2NewWindowRequestedEventArgs::get_NewWindow,
                      &NewWindowArgs::get_new_window>()
                  .on<&ICoreWebView2NewWindowRequestedEventArgs::put_Handled,
                      &NewWindowArgs::put_handled>()
                  .on<&ICoreWebView2NewWindowRequestedEventArgs::get_Handled,
                      &NewWindowArgs::get_handled>()
                  .on<&ICoreWebView2NewWindowRequestedEventArgs::get_IsUserInitiated,
                      &NewWindowArgs::get_is_user_initiated>()
                  .on<&ICoreWebView2NewWindowRequestedEventArgs::GetDeferral,
                      &NewWindowArgs::get_deferral>()
                  .build();
          }),
          {IID_ICoreWebView2NewWindowRequestedEventArgs}),
      uri_(std::move(uri)) {}

// Releases the reference put_new_window took on the window, if one was set.
NewWindowArgs::~NewWindowArgs() {
    if (new_window_ != nullptr) new_window_->Release();
}

HRESULT NewWindowArgs::get_uri(LPWSTR* uri) {
    return copy_out(uri_, uri);
}
// The new window is referenced before the old one is released, so setting the same window again
// does not destroy it.
HRESULT NewWindowArgs::put_new_window(ICoreWebView2* window) {
    if (window != nullptr) window->AddRef();
    if (new_window_ != nullptr) new_window_->Release();
    new_window_ = window;
    return S_OK;
}
// The caller gets its own reference, or null when no window has been set.
HRESULT NewWindowArgs::get_new_window(ICoreWebView2** window) {
    if (window == nullptr) return E_POINTER;
    *window = new_window_;
    if (new_window_ != nullptr) new_window_->AddRef();
    return S_OK;
}
// Any BOOL value is stored as given.
HRESULT NewWindowArgs::put_handled(BOOL handled) {
    handled_ = handled;
    return S_OK;
}
HRESULT NewWindowArgs::get_handled(BOOL* handled) {
    if (handled == nullptr) return E_POINTER;
    *handled = handled_;
    return S_OK;
}
// Every new-window request is reported as user-initiated.
HRESULT NewWindowArgs::get_is_user_initiated(BOOL* value) {
    if (value == nullptr) return E_POINTER;
    *value = TRUE;
    return S_OK;
}
// Same lazy pattern as the resource request: the first call creates the deferral and later calls
// share it.
HRESULT NewWindowArgs::get_deferral(ICoreWebView2Deferral** deferral) {
    if (deferral == nullptr) return E_POINTER;
    if (!deferral_) deferral_ = make<Deferral>();
    *deferral = deferral_->share<ICoreWebView2Deferral>();
    return S_OK;
}

// ---- Settings ----

namespace {

// Each name sits at the index that settings_vtable passes to get<N> and put<N>. Reordering either
// one would make changed() log the wrong name for a setting.
constexpr std::array<const char*, Settings::kCount> kSettingNames = {
    "IsScriptEnabled",       "IsWebMessageEnabled",  "AreDefaultScriptDialogsEnabled",
    "IsStatusBarEnabled",    "AreDevToolsEnabled",   "AreDefaultContextMenusEnabled",
    "AreHostObjectsAllowed", "IsZoomControlEnabled", "IsBuiltInErrorPageEnabled"};

// Each of the nine settings maps a getter and a setter to the same template index, from 0
// (IsScriptEnabled) to 8 (IsBuiltInErrorPageEnabled).
const std::vector<Slot>& settings_vtable() {
    using I = ICoreWebView2Settings;
    using S = Settings;
    static const auto table = VtableBuilder<I>()
                                  .on<&I::get_IsScriptEnabled, &S::get<0>>()
                                  .on<&I::put_IsScriptEnabled, &S::put<0>>()
                                  .on<&I::get_IsWebMessageEnabled, &S::get<1>>()
                                  .on<&I::put_IsWebMessageEnabled, &S::put<1>>()
                                  .on<&I::get_AreDefaultScriptDialogsEnabled, &S::get<2>>()
                                  .on<&I::put_AreDefaultScriptDialogsEnabled, &S::put<2>>()
                                  .on<&I::get_IsStatusBarEnabled, &S::get<3>>()
                                  .on<&I::put_IsStatusBarEnabled, &S::put<3>>()
                                  .on<&I::get_AreDevToolsEnabled, &S::get<4>>()
                                  .on<&I::put_AreDevToolsEnabled, &S::put<4>>()
                                  .on<&I::get_AreDefaultContextMenusEnabled, &S::get<5>>()
                                  .on<&I::put_AreDefaultContextMenusEnabled, &S::put<5>>()
                                  .on<&I::get_AreHostObjectsAllowed, &S::get<6>>()
                                  .on<&I::put_AreHostObjectsAllowed, &S::put<6>>()
                                  .on<&I::get_IsZoomControlEnabled, &S::get<7>>()
                                  .on<&I::put_IsZoomControlEnabled, &S::put<7>>()
                                  .on<&I::get_IsBuiltInErrorPageEnabled, &S::get<8>>()
                                  .on<&I::put_IsBuiltInErrorPageEnabled, &S::put<8>>()
                                  .build();
    return table;
}

}  // namespace

// Every setting starts at TRUE, so web messages count as enabled until something turns them off.
Settings::Settings() : Object(settings_vtable(), {IID_ICoreWebView2Settings}) {
    values_.fill(TRUE);
}

// Logs the setting by name with its current value, for example "setting IsWebMessageEnabled=0"
// after index 1 is set to FALSE. The index must be below kCount.
void Settings::changed(std::size_t index) {
    record(std::string("setting ") + kSettingNames[index] + "=" + (values_[index] ? "1" : "0"));
}

// Index 1 is IsWebMessageEnabled. Any nonzero BOOL counts as enabled.
bool Settings::web_messages_enabled() const {
    return values_[1] != FALSE;
}

}  // namespace standin
