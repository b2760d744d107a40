#!/usr/bin/python3
# A python-websockets client of the command server. Subcommands:
#   echo PORT N        the greeting, then N times "hello" and its reply
#   request PORT JSON  one request; prints the reply's members (Content's
#                      length and its JPEG size instead of the data)
#   toobig PORT BYTES  a message of BYTES; prints the close code
import asyncio
import base64
import json
import struct
import sys
import urllib.parse

import websockets


def jpeg_size(data):
    i = 2
    while i < len(data):
        marker = data[i + 1]
        length = struct.unpack('>H', data[i + 2:i + 4])[0]
        if marker in (0xC0, 0xC1, 0xC2):
            h, w = struct.unpack('>HH', data[i + 5:i + 9])
            return [w, h]
        i += 2 + length
    return None


async def main(cmd, port, arg):
    url = f'ws://127.0.0.1:{port}'
    # Replies carry a whole screen as base64: no limit on what comes in.
    async with websockets.connect(url, max_size=None) as ws:
        greeting = await ws.recv()
        if cmd == 'echo':
            replies = set()
            for _ in range(int(arg)):
                await ws.send('hello')
                replies.add(await ws.recv())
            print(json.dumps({'greeting': greeting, 'replies': sorted(replies)}))
        elif cmd == 'request':
            await ws.send('0' + urllib.parse.quote(arg))
            reply = await asyncio.wait_for(ws.recv(), 30)
            r = json.loads(reply[1:])
            content = base64.b64decode(r.pop('Content'))
            r['jpeg'] = jpeg_size(content) if content[:2] == b'\xff\xd8' else None
            print(json.dumps({'lead': reply[0], 'reply': r}))
        elif cmd == 'toobig':
            try:
                # The server may close while the message is still going out.
                await ws.send('a' * int(arg))
                await asyncio.wait_for(ws.recv(), 10)
                print(json.dumps({'code': None}))
            except websockets.ConnectionClosed as e:
                print(json.dumps({'code': e.code}))


asyncio.run(main(sys.argv[1], int(sys.argv[2]), sys.argv[3]))
