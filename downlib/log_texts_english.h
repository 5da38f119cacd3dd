/*
 * Holds the table that englishLogText matches engine log lines against; the tests walk it to check
 * every pattern and every Chinese literal in the engine's sources. A line is translated by the
 * longest pattern that matches it, so overlapping entries such as the two 服务器不接受 forms each keep
 * their own English. Patterns may use only the conversions in kLogConversions: valuesOf gives up
 * on any other, and that entry then never matches.
 */
#pragma once
// The engine's log texts with their English forms, for a program whose
// user reads English (the console program). The window keeps the texts as
// the engine writes them. Each Chinese text is a printf pattern as the
// engine formats it; its English form takes the same values in the same
// order, each written "{}".
#include <string_view>

namespace dl {

// One entry per Chinese pattern. Several patterns may share an English form, e.g. 连接 [%s:%d]成功 and
// 连接[%s:%d]成功 both give connected to [{}:{}].
struct LogTextPair {
  // Compared bytewise with the logged line, so it must equal the engine's literal exactly, spaces
  // and punctuation included: 发现同名文件，超过 with its full-width comma differs from a text using ", ".
  std::string_view chinese;
  // Holes beyond the values are written empty and extra values are left out, so the counts should
  // agree; a %.*s conversion counts as one value with one {}.
  std::string_view english;
};

// Order matters only between patterns of equal byte length that match the same line, where the
// earlier one wins; otherwise the longest matching pattern is used wherever it stands.
inline constexpr LogTextPair kLogTexts[] = {
    // Connections and files.
    {"不支持的协议", "unsupported protocol"},
    {"本地文件比服务器上的文件大, 不能续传", "the local file is larger than the server's: it cannot be continued"},
    {"服务器不能从文件的末尾继续, 文件保持原样",
     "the server cannot send from the end of the file: the file is left as it is"},
    {"无法获得文件大小", "the server did not tell the file's size"},
    {"文件已经完整, 不用下载: %s", "the file is already complete, nothing to fetch: {}"},
    {"不能续传文件%s: %s", "cannot continue the file {}: {}"},
    {"不能续传文件%s", "cannot continue the file {}"},
    {"不能续传, 重新下载: %s", "cannot continue, starting over: {}"},
    {"打开未完成的文件错误", "cannot open the partial file"},
    {"继续下载未完成的文件, 已有%lld字节", "continuing the partial file, {} bytes there"},
    {"创建文件%s错误: %s", "cannot create the file {}: {}"},
    {"不能替换未完成的文件%s", "cannot replace the partial file {}"},
    {"发现同名文件, 用户选择放弃下载", "the file exists: the download is given up"},
    {"发现同名文件, 用户更名为%s", "the file exists: the caller named it {}"},
    {"发现同名文件, 系统自动更名为%s", "the file exists: the download is named {}"},
    {"发现同名文件，超过系统自动更名次数", "the file exists and no free automatic name is left"},
    {"写入文件错误", "cannot write the file"},
    {"等待%d秒后重试", "retrying in {} s"},
    {"服务器发送的数据超出它声明的结尾, 不能信任这次回应写入的数据",
     "the server sent bytes past the end it announced: what this answer wrote cannot be trusted"},
    {"文件下载完成, 但不能改名为%s: %s", "the file is complete but cannot be renamed to {}: {}"},
    // Name resolution and connecting (HTTP, FTP, MMS).
    {"正在解析域名 [%s]", "resolving [{}]"},
    {"解析域名 [%s]出错", "cannot resolve [{}]"},
    {"正在代理服务器解析域名 [%s]", "resolving the proxy [{}]"},
    {"解析代理服务器域名 [%s]出错", "cannot resolve the proxy [{}]"},
    {"正在连接 [%s:%d]", "connecting to [{}:{}]"},
    {"正在连接代理服务器 [%s:%d]", "connecting to the proxy [{}:{}]"},
    {"连接 [%s:%d]超时", "connecting to [{}:{}] timed out"},
    {"连接 [%s:%d]失败", "cannot connect to [{}:{}]"},
    {"连接 [%s:%d]成功", "connected to [{}:{}]"},
    {"连接[%s:%d]成功", "connected to [{}:{}]"},
    {"代理服务器设置 [%s] 无法读取", "the proxy setting [{}] cannot be read"},
    {"代理服务器只用于 HTTP, FTP 直接连接服务器", "the proxy serves HTTP only: FTP connects directly"},
    {"代理服务器只用于 HTTP, MMS 直接连接服务器", "the proxy serves HTTP only: MMS connects directly"},
    {"代理服务器拒绝建立到 [%.*s] 的隧道: %d %s", "the proxy refused a tunnel to [{}]: {} {}"},
    // HTTP.
    {"发送请求失败", "cannot send the request"},
    {"HTTP返回头部信息过长", "the server's answer header is too long"},
    {"分块编码的数据有误或过长", "the chunked body is malformed or too long"},
    {"服务器不能从记录的位置继续, 请求整个文件", "the server cannot send from the recorded position: asking for the whole file"},
    {"服务器没有给出ETag或Last-Modified, 各连接取得的是否同一版本无法核对",
     "the server gave no ETag or Last-Modified: the connections' parts cannot be checked to be one version"},
    {"重定向到 [%s]", "redirected to [{}]"},
    {"重定向超过%d次, 停止跟随", "more than {} redirects: not followed further"},
    {"COOKIE过长或获得重定向信息错误或不支持的协议", "a cookie too long, a bad redirect or an unsupported protocol"},
    {"获得重定向信息错误", "a redirect without a usable location"},
    {"暂时不支持的返回, 返回号[%d]", "an answer not supported, status [{}]"},
    {"服务器上的文件已改变, 不混用两个版本的数据", "the file changed on the server: two versions are not mixed"},
    {"服务器不支持在保持的连接上分段下载 (%s), 以后每段用一个新连接",
     "the server does not serve pieces over a kept connection ({}): each piece now gets a new connection"},
    {"服务器在上一个回应的结尾之后还发送了数据, 不能信任它写入的数据",
     "the server sent bytes after the end of its previous answer: what it wrote cannot be trusted"},
    {"出现错误", "the server answered with an error"},
    // FTP.
    {"获得返回命令失败", "no reply from the server"},
    {"连接成功, 等待欢迎消息", "connected, waiting for the greeting"},
    {"无法得到欢迎消息", "no greeting from the server"},
    {"暂时不支持的回应", "a reply not supported"},
    {"登录失败", "login failed"},
    {"登录成功", "logged in"},
    {"站点支持断点续传", "the server can send from a position"},
    {"站点不支持断点续传", "the server cannot send from a position"},
    {"服务器不接受 REST 0", "the server refused REST 0"},
    {"文件不存在", "no such file on the server"},
    {"服务器不接受 %s", "the server refused {}"},
    {"该站点不支持断点续传", "the server cannot send from a position"},
    {"服务器不接受 %s, 该连接结束", "the server refused {}: this connection ends"},
    {"设置数据通道错误", "cannot set up the data connection"},
    {"尝试主动模式连接", "trying active mode"},
    {"数据通道连接失败", "the data connection failed"},
    {"设置主动模式失败", "cannot set up active mode"},
    {"获得返回信息失败", "no reply from the server"},
    {"数据传送失败", "the transfer failed"},
    {"拒绝来自 [%s] 的数据连接", "a data connection from [{}] refused"},
    // MMS.
    {"读MMS数据错误", "cannot read the MMS data"},
    {"错误的url", "a bad URL"},
    {"发送初始化连接消息", "sending the connect message"},
    {"初始化连接失败", "the connect message failed"},
    {"收到预想不到的命令%s", "an unexpected command {}"},
    {"初始化成功", "connected"},
    {"创建会话", "opening the session"},
    {"创建会话失败", "cannot open the session"},
    {"收到返回命令03,协议失败", "command 03 received: the protocol failed"},
    {"创建会话成功", "session opened"},
    {"请求媒体文件 %s", "asking for the media file {}"},
    {"请求媒体文件失败", "the media file was refused"},
    {"收到命令26, 暂时不支持此命令", "command 26 received, which is not supported"},
    {"收到命令34(0x22), 暂时不支持此命令", "command 34 (0x22) received, which is not supported"},
    {"收到预想不到的命令 %d", "an unexpected command {}"},
    {"请求媒体文件成功", "media file opened"},
    {"文件长度 %lld 字节，头长度 %d 字节；数据包长度 %d 字节；总共 %d 个数据包",
     "file {} bytes, header {} bytes, packets of {} bytes, {} packets"},
    {"请求媒体头", "asking for the header"},
    {"请求媒体头失败", "the header was refused"},
    {"请求媒体头成功", "header received"},
    {"开始解析ASF文件头", "reading the ASF header"},
    {"请求 %d 及以后的数据包", "asking for packets from {} on"},
    {"请求数据包失败", "the packets were refused"},
    {"收到命令27", "command 27 received"},
    {"发送命令27", "command 27 sent"},
    {"服务器跳过了第%lld至%lld个数据包, 文件不完整", "the server skipped packets {} to {}: the file is incomplete"},
};

}  // namespace dl
