-- Drives Ardour without its window (ardour7-lua): a session with a MIDI
-- track for each plug-in format, each holding the installed plug-in and a
-- MIDI region of two notes, a short one (1 s to 8 s) and a long one (10 s to
-- 612 s). For each given run the plug-in's Frame Rate, Point IN and Output
-- Level are set, and the track is rendered around one of the notes: from 0 s
-- to 9 s around the short one, from 9 s to 613 s around the long one; in each
-- render the note starts one second in.
--
-- ardour7-lua frame-rates.lua SESSION_FOLDER LV2_FOLDER VST3_FOLDER RUN...
--   RUN  NAME/FORMAT/RATE/HH:MM:SS:FF/LEVEL/NOTE
--        NAME    names the render
--        FORMAT  LV2 or VST3
--        RATE    Frame Rate's item index: 0 23.976, 1 24, 2 25, 3 29.97 DF,
--                4 29.97, 5 30
--        LEVEL   Output Level in dB, or "-" for its default
--        NOTE    short or long
--
-- Every line starting with "RESULT " is for the test script to read.

local folder, lv2Folder, vst3Folder = arg[1], arg[2], arg[3]

local rate = 48000
local sessionName = "rates"
local pluginName = "Tovi LTC Generator"
-- Not "LTC": Ardour names its own timecode ports so.
local function trackName (format) return "Timecode " .. format end
-- Each note, and the stretch rendered around it (seconds).
local notes = { short = { start = 1, length = 7, from = 0, to = 9 }, long = { start = 10, length = 602, from = 9, to = 613 } }
-- Output Level's default: amplitude 0.5.
local defaultLevel = 20 * math.log (0.5, 10)

local runs = {}
for i = 4, #arg do
	local name, format, choice, h, m, s, f, level, note =
		arg[i]:match ("^([%w-]+)/(%w+)/(%d)/(%d+):(%d+):(%d+):(%d+)/([-%d.]+)/(%a+)$")
	assert (name, "not a run: " .. arg[i])
	assert (format == "LV2" or format == "VST3", "not a plug-in format: " .. format)
	assert (notes[note], "not a note: " .. note)
	runs[#runs + 1] = { name = name, format = format, choice = tonumber (choice),
		pointIn = { ["Point IN Hours"] = tonumber (h), ["Point IN Minutes"] = tonumber (m),
			["Point IN Seconds"] = tonumber (s), ["Point IN Frames"] = tonumber (f) },
		level = level == "-" and defaultLevel or tonumber (level), note = notes[note] }
end
assert (#runs > 0, "no runs")

local function result (...)
	io.stdout:write ("RESULT " .. table.concat ({ ... }, " ") .. "\n")
	io.stdout:flush ()
end

local function waitForProcessing ()
	assert (ARDOUR.LuaAPI.wait_for_process_callback (2, 10000), "the engine does not run")
end

local function startEngine ()
	local backend = AudioEngine:set_backend ("None (Dummy)", "ardour", "")
	assert (backend, "no dummy back-end")
	backend:set_device_name ("Silence")
	backend:set_sample_rate (rate)
	backend:set_buffer_size (1024)
	assert (AudioEngine:start (false) == 0, "the audio engine does not start")
	assert (AudioEngine:running ())
end

-- The plug-in as Ardour lists it, which must be the installed one.
local function findPlugin (format)
	for info in ARDOUR.LuaAPI.list_plugins ():iter () do
		if info.name == pluginName and info.type == ARDOUR.PluginType[format] then
			-- Ardour gives no path for LV2 plug-ins; LV2_PATH, which names only
			-- the package's folder, says where lilv found it.
			if format == "VST3" then
				assert (info.path:sub (1, #vst3Folder) == vst3Folder,
					"Ardour lists the VST3 from " .. info.path .. ", not from " .. vst3Folder)
			end
			return info
		end
	end
	error ("Ardour does not list the " .. format .. " plug-in " .. pluginName)
end

local names = { "Point IN Hours", "Point IN Minutes", "Point IN Seconds", "Point IN Frames", "LTC Run", "Frame Rate",
	"Output Level" }

local function controlsOf (insert)
	local controls = {}
	local automatable = insert:to_automatable ()
	for parameter in automatable:all_automatable_params ():iter () do
		local control = automatable:automation_control (parameter, false)
		if not control:isnil () then
			controls[control:desc ().label] = control
		end
	end
	for _, name in ipairs (names) do
		assert (controls[name], "the plug-in has no control " .. name)
	end
	return controls
end

-- The parameters' ranges, as the plug-in declares them: a VST3 host hands
-- over every value as 0 ... 1 of its range, an LV2 host in its own units.
local ranges = { ["Point IN Hours"] = { 0, 23 }, ["Point IN Minutes"] = { 0, 59 }, ["Point IN Seconds"] = { 0, 59 },
	["Point IN Frames"] = { 0, 29 }, ["LTC Run"] = { 0, 1 }, ["Frame Rate"] = { 0, 5 }, ["Output Level"] = { -40, 0 } }

local function valueFor (format, name, value)
	if format == "VST3" then
		local range = ranges[name]
		return (value - range[1]) / (range[2] - range[1])
	end
	return value
end

-- Ardour hands a new value to the plug-in in its next process cycle.
local function set (format, controls, name, value)
	local control = controls[name]
	control:set_value (valueFor (format, name, value), PBD.GroupControlDisposition.NoGroup)
	waitForProcessing ()
	-- Ardour keeps a VST3's values itself and reports them; it neither keeps
	-- nor reports an LV2's (patch messages), which only the render shows.
	if format == "VST3" then
		local kept = control:get_value ()
		assert (math.abs (kept - valueFor (format, name, value)) < 1e-6,
			name .. " reads " .. kept .. " after setting " .. valueFor (format, name, value))
	end
end

-- Ardour connects a new track's outputs a moment after making the track;
-- adding a plug-in while those connections are queued can hang it.
local function waitForConnection (port)
	for _ = 1, 100 do
		-- The back-end names Ardour's own ports after its client, "ardour".
		local _, t = Session:engine ():get_connections ("ardour:" .. port:name (), C.StringVector ())
		if t[2]:size () > 0 then
			return
		end
		waitForProcessing ()
	end
	error ("Ardour did not connect " .. port:name ())
end

local function addTrack (format)
	-- As the Add Track dialog does it: the plug-in as the instrument of a
	-- track made with a MIDI output only (see ltc-session.lua for why).
	local midi = ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1)
	local tracks = Session:new_midi_track (midi, midi, true, findPlugin (format), nil, nil, 1, trackName (format),
		ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, false, false)
	assert (tracks:size () == 1, "no MIDI track for the " .. format)
	local track = tracks:front ()
	local route = track:to_route ()
	local processor = route:nth_plugin (0)
	assert (not processor:isnil (), "Ardour cannot load the " .. format .. " plug-in")
	assert (route:output ():n_ports ():n_audio () == 2, "the " .. format .. " track has " ..
		route:output ():n_ports ():n_audio () .. " audio outputs, not the plug-in's 2")
	waitForConnection (route:output ():nth (0))

	-- The notes, drawn into a MIDI region as long as the longest render, made
	-- by an empty bounce of the track. 120 beats per minute: two beats a second.
	local region = track:bounce_range (0, notes.long.to * rate, ARDOUR.InterThreadInfo (), ARDOUR.LuaAPI.nil_proc (),
		false, format .. "-notes", false)
	assert (not region:isnil (), "no MIDI region")
	local model = region:to_midiregion ():model ()
	local command = model:new_note_diff_command ("notes")
	for _, note in pairs (notes) do
		command:add (ARDOUR.LuaAPI.new_noteptr (0, Temporal.Beats (note.start * 2, 0), Temporal.Beats (note.length * 2, 0),
			60, 100))
	end
	model:apply_command (Session, command)
	track:playlist ():add_region (region, Temporal.timepos_t (0), 1, false)
	assert (track:playlist ():n_regions () == 1)

	set (format, controlsOf (processor:to_insert ()), "LTC Run", 0)
	return track
end

-- Sets the run's values and renders the track through the plug-in, as
-- "Bounce (with processing)" does, into a left and a right float WAV file
-- (see ltc-session.lua for why not a session export).
local function render (track, run)
	local processor = track:to_route ():nth_plugin (0)
	local controls = controlsOf (processor:to_insert ())
	for name, value in pairs (run.pointIn) do
		set (run.format, controls, name, value)
	end
	set (run.format, controls, "Frame Rate", run.choice)
	set (run.format, controls, "Output Level", run.level)

	local region = track:bounce_range (run.note.from * rate, run.note.to * rate, ARDOUR.InterThreadInfo (), processor,
		true, run.name, false)
	assert (not region:isnil (), "the bounce of " .. run.name .. " made no region")
	local files = {}
	for source in region:master_sources ():iter () do
		local path = source:to_filesource ():path ()
		files[path:match ("%%([LR])%.wav$") or path] = path
	end
	assert (files.L and files.R, "the bounce of " .. run.name .. " did not make a left and a right file")
	result ("render", run.name, files.L, files.R)
end

startEngine ()
assert (create_session (folder, sessionName, rate), "cannot create a session in " .. folder)
local tracks = {}
for _, run in ipairs (runs) do
	if not tracks[run.format] then
		tracks[run.format] = addTrack (run.format)
		result ("track", run.format, "ready")
	end
end
for _, run in ipairs (runs) do
	render (tracks[run.format], run)
end
close_session ()
result ("done")
