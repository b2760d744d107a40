#!/usr/bin/python3
# Slow handshakes against the command server: N sockets spread over the
# ports, each sending an upgrade request one header line a second, and
# connecting again whenever the server drops it. Prints "flooding" once all
# are connected, runs until standard input closes, then prints a JSON object
# of how many connections it made and how many the server dropped.
#   server_slow.py N PORT...
import asyncio
import json
import sys

HEADER = [b'GET / HTTP/1.1\r\n', b'Host: 127.0.0.1\r\n', b'Upgrade: websocket\r\n', b'Connection: Upgrade\r\n',
          b'Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n', b'Sec-WebSocket-Version: 13\r\n']


async def slow(port, counts, first, stop):
    while not stop.is_set():
        try:
            reader, writer = await asyncio.open_connection('127.0.0.1', port)
        except OSError:
            await asyncio.sleep(0.05)
            continue
        counts['connects'] += 1
        if not first.done():
            first.set_result(None)
        try:
            line = 0
            while not stop.is_set():
                writer.write(HEADER[line % len(HEADER)] if line < len(HEADER) else b'X-Slow: %d\r\n' % line)
                await writer.drain()
                line += 1
                # A second, or the server's end of the connection first.
                try:
                    if await asyncio.wait_for(reader.read(1024), 1.0) == b'':
                        break
                except asyncio.TimeoutError:
                    pass
        except OSError:
            pass
        counts['drops'] += not stop.is_set()
        writer.close()


async def main(n, ports):
    loop = asyncio.get_running_loop()
    stop = asyncio.Event()
    counts = {'connects': 0, 'drops': 0}
    firsts = [loop.create_future() for _ in range(n)]
    tasks = [asyncio.create_task(slow(ports[i % len(ports)], counts, firsts[i], stop)) for i in range(n)]
    await asyncio.gather(*firsts)
    print('flooding', flush=True)
    await loop.run_in_executor(None, sys.stdin.read)
    stop.set()
    await asyncio.wait(tasks, timeout=3)
    print(json.dumps(counts), flush=True)


asyncio.run(main(int(sys.argv[1]), [int(p) for p in sys.argv[2:]]))
